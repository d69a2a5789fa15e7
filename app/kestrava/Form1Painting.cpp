// The window's painting and map view: paint mode, brushes, strokes, undo and redo, zoom, pan
// and the wanderer's mark.
#include <QActionGroup>
#include <QMouseEvent>
#include <QWheelEvent>

#include "ErrorBox.h"
#include "Unit1.h"
#include "ZoomedMap.h"

namespace {

using kestrava::kBrushes;
using kestrava::kMapOrigin;

// How long W keeps the rings around the white pixels.
constexpr int kWandererMarkMilliseconds = 2000;
// One notch of an ordinary mouse wheel.
constexpr int kWheelNotch = 120;

// The grounds' brush names as kBrushes holds them, marked here for the translation.
[[maybe_unused]] const char* const kGroundNames[] = {
    QT_TRANSLATE_NOOP("TForm1", "Land"), QT_TRANSLATE_NOOP("TForm1", "Sea"),
    QT_TRANSLATE_NOOP("TForm1", "Mountain"), QT_TRANSLATE_NOOP("TForm1", "Route"),
    QT_TRANSLATE_NOOP("TForm1", "Wanderer")};

QString BrushActionName(int index) { return QStringLiteral("actionBrush%1").arg(index + 1); }

}  // namespace

void TForm1::CreatePaintActions() {
  const ActionRow rows[] = {
      {"actionPaintMode",
       QT_TR_NOOP("Paint mode"),
       {Qt::Key_B},
       [this] { SetPaintMode(!FPaintMode); }},
      {"actionBrushSmaller",
       QT_TR_NOOP("Smaller brush"),
       {Qt::Key_BracketLeft},
       [this] { StepBrushSize(-1); }},
      {"actionBrushLarger",
       QT_TR_NOOP("Larger brush"),
       {Qt::Key_BracketRight},
       [this] { StepBrushSize(1); }},
      {"actionUndo", QT_TR_NOOP("Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { Undo(); }},
      {"actionRedo",
       QT_TR_NOOP("Redo"),
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
       [this] { Redo(); }},
      {"actionWholeMap",
       QT_TR_NOOP("Whole map"),
       {QKeySequence(Qt::CTRL | Qt::Key_0)},
       [this] { ShowWholeMap(); }},
      {"actionMarkWanderer",
       QT_TR_NOOP("Find the wanderer"),
       {Qt::Key_W},
       [this] { MarkWanderer(); }},
  };
  AddActions(rows);
  Action(QStringLiteral("actionPaintMode"))->setCheckable(true);
  // The brushes are the submenu's only; no keys of their own.
  auto* brushes = new QActionGroup(this);
  for (int i = 0; i < kestrava::kBrushCount; ++i) {
    auto* action = new QAction(BrushName(kBrushes[i]), this);
    action->setObjectName(BrushActionName(i));
    action->setCheckable(true);
    brushes->addAction(action);
    connect(action, &QAction::triggered, this, [this, i] { SelectBrush(i); });
  }
  brushes->actions().front()->setChecked(true);
  FWandererMark.setSingleShot(true);
  FWandererMark.setInterval(kWandererMarkMilliseconds);
  connect(&FWandererMark, &QTimer::timeout, this, [this] { RedrawMapArea(); });
}

QMenu* TForm1::BrushMenu() {
  auto* menu = findChild<QMenu*>(QStringLiteral("brushMenu"));
  if (menu != nullptr) return menu;
  menu = new QMenu(tr("Brush"), this);
  menu->setObjectName(QStringLiteral("brushMenu"));
  menu->setFont(font());
  for (int i = 0; i < kestrava::kBrushCount; ++i) {
    if (i == kestrava::kFactionCount) menu->addSeparator();
    menu->addAction(findChild<QAction*>(BrushActionName(i), Qt::FindDirectChildrenOnly));
  }
  return menu;
}

void TForm1::SetPaintMode(bool on) {
  if (!on && FEditor.Stroking()) {
    FEditor.Release();
    ApplyStroke();
  }
  FPaintMode = on;
  Action(QStringLiteral("actionPaintMode"))->setChecked(on);
  if (FormRgn1) FormRgn1->setMouseTracking(on);
  ShowBrush();
}

void TForm1::SelectBrush(int index) {
  if (index < 0 || index >= kestrava::kBrushCount) return;
  FBrush = index;
  ShowBrush();
}

void TForm1::StepBrushSize(int step) {
  FBrushSize = kestrava::SteppedBrushSize(FBrushSize, step);
  ShowBrush();
}

// Factions keep their captions; the grounds' names are translated.
QString TForm1::BrushName(const kestrava::Brush& brush) {
  return tr(std::string(brush.label).c_str());
}

// The brush's menu tick, the status line, and the pointer: the brush over the shown map in
// paint mode.
void TForm1::ShowBrush() {
  findChild<QAction*>(BrushActionName(FBrush), Qt::FindDirectChildrenOnly)->setChecked(true);
  if (!FPaintMode) {
    SetBrushText({});
  } else if (CurrentBrush().onePixel) {
    SetBrushText(tr("Painting: %1").arg(BrushName(CurrentBrush())));
  } else {
    SetBrushText(tr("Painting: %1, %2 px").arg(BrushName(CurrentBrush())).arg(FBrushSize));
  }
  FBrushCursor = kestrava::BrushCursor(CurrentBrush(), FBrushSize, FView.Zoom());
  if (!FormRgn1) return;
  const QPoint pointer = FormRgn1->mapFromGlobal(QCursor::pos());
  if (FPaintMode && OnShownMap(pointer)) {
    FormRgn1->setCursor(FBrushCursor);
  } else {
    FormRgn1->unsetCursor();
  }
}

kestrava::WorldSnapshot TForm1::Snapshot() {
  if (!FOriginShared) {
    FOriginShared = std::make_shared<const kestrava::WorldOrigin>(
        kestrava::WorldOrigin{FOriginMap, FOrigin, FOriginRunsFirst});
  }
  return {FWorld.Map(), CurrentState(), FOriginShared,
          std::make_shared<const kestrava::SavedHistory>(HistoryToSave())};
}

void TForm1::ApplyStroke() {
  if (FEditor.ApplyPending(FWorld)) PaintMap();
}

void TForm1::Undo() { ShowEditedWorld(FEditor.Undo(FWorld)); }

void TForm1::Redo() { ShowEditedWorld(FEditor.Redo(FWorld)); }

// A whole world that came back brings back where it began, for restart.
void TForm1::ShowEditedWorld(const kestrava::WorldSnapshot* replaced) {
  if (replaced != nullptr) {
    FOriginShared = replaced->origin;
    FOriginMap = FOriginShared->map;
    FOrigin = FOriginShared->state;
    FOriginRunsFirst = FOriginShared->runsFirst;
    ShowReplacedWorld();
    if (replaced->story) RetellStory(*replaced->story);
  } else {
    PaintMap();
  }
}

void TForm1::ZoomAt(QPoint inSkin, int steps) {
  const QPoint inArea = inSkin - kMapOrigin;
  if (!FView.ZoomAround({inArea.x(), inArea.y()}, steps)) return;
  ShowBrush();
  RedrawMapArea();
}

void TForm1::ShowWholeMap() {
  FView.ShowWhole();
  FPanFrom.reset();
  ShowBrush();
  RedrawMapArea();
}

void TForm1::MarkWanderer() {
  FWandererMark.start();
  PaintMap();
}

kestrava::MapPoint TForm1::MapPixelAt(QPoint inSkin) const {
  const QPoint inArea = inSkin - kMapOrigin;
  return FView.MapAt({inArea.x(), inArea.y()});
}

bool TForm1::OnShownMap(QPoint inSkin) const {
  return !FWorld.Map().Empty() &&
         QRect(kMapOrigin, QSize(FView.ShownWidth(), FView.ShownHeight())).contains(inSkin);
}

// The skin's mouse over the map: the wheel zooms, a middle drag pans a zoomed map, and in paint
// mode a left press paints instead of moving the window. True when the event was used here.
bool TForm1::FilterMapMouse(QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!OnShownMap(wheel->position().toPoint())) return false;
    FWheelAngle += wheel->angleDelta().y();
    const int steps = FWheelAngle / kWheelNotch;
    FWheelAngle -= steps * kWheelNotch;
    if (steps != 0) kestrava::RunHandler([&] { ZoomAt(wheel->position().toPoint(), steps); });
    return true;
  }
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = mouse->position().toPoint();
  bool used = false;
  kestrava::RunHandler([&] {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      if (mouse->button() == Qt::MiddleButton && FView.Zoom() > 1 && OnShownMap(at)) {
        FPanFrom = at;
        used = true;
      } else if (mouse->button() == Qt::LeftButton && FPaintMode && OnShownMap(at)) {
        FEditor.Press(CurrentBrush(), FBrushSize, MapPixelAt(at), FWorld);
        ApplyStroke();
        used = true;
      }
    } else if (type == QEvent::MouseMove) {
      if (FPanFrom) {
        const QPoint delta = at - *FPanFrom;
        FPanFrom = at;
        FView.Pan({delta.x(), delta.y()});
        RedrawMapArea();
        used = true;
      } else if (FEditor.Stroking()) {
        FEditor.MoveTo(MapPixelAt(at));
        ApplyStroke();
        used = true;
      }
      if (FPaintMode && OnShownMap(at)) {
        FormRgn1->setCursor(FBrushCursor);
      } else if (FPaintMode) {
        FormRgn1->unsetCursor();
      }
    } else if (mouse->button() == Qt::MiddleButton && FPanFrom) {
      FPanFrom.reset();
      used = true;
    } else if (mouse->button() == Qt::LeftButton && FEditor.Stroking()) {
      FEditor.MoveTo(MapPixelAt(at));
      FEditor.Release();
      ApplyStroke();
      used = true;
    }
  });
  return used;
}

// In paint mode a left click on a faction's census box takes up that faction's brush.
bool TForm1::FilterCensusClick(QObject* watched, QEvent* event) {
  if (!FPaintMode ||
      (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
    return false;
  }
  for (int i = 0; i < kestrava::kFactionCount; ++i) {
    if (watched == FCensusBoxes[i].data()) {
      SelectBrush(i);  // the faction's brush has the faction's place in kBrushes
      return true;
    }
  }
  return false;
}
