#include "Unit1.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "Bmp.h"
#include "CensusText.h"
#include "ErrorBox.h"
#include "FactionControls.h"
#include "Files.h"
#include "JapaneseFont.h"
#include "RasterImage.h"
#include "SaveFile.h"
#include "WindowGeometry.h"

namespace {

using kestrava::kFactionCount;
using kestrava::kFactions;
using kestrava::kMapArea;
using kestrava::kMapOrigin;

constexpr quint32 kSkinTransparent = 16711935;  // RGB(255, 0, 255)
// Faction 14's census box is black; its figures are drawn in white.
constexpr int kWhiteFiguresFaction = 14;
constexpr quint32 kWhite = 0xFFFFFF;
// A screen refreshes about 60 times a second; repainting the map more often only loads the
// display, so a repaint waits this long after the last.
constexpr int kRepaintPauseMilliseconds = 16;
// At full speed a batch of generations takes most of a screen refresh (about 16 ms) and leaves
// the rest to painting.
constexpr int kFullSpeedBatchMilliseconds = 14;

QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

template <class T>
T* Require(const QPointer<T>& control, std::string_view name) {
  if (!control) {
    throw std::runtime_error("Form1: control " + std::string(name) + " is missing");
  }
  return control.data();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Kestrava"));
  QFont::insertSubstitutions(kestrava::DescriptionFontFamily(),
                             kestrava::JapaneseStandInFamilies());
  QFont windowFont = font();
  windowFont.setFamilies(QStringList{kestrava::DescriptionFontFamily()} +
                         kestrava::JapaneseStandInFamilies());
  windowFont.setPixelSize(12);
  setFont(windowFont);
  FRepaintPause.setSingleShot(true);
  FRepaintPause.setTimerType(Qt::PreciseTimer);
  FRepaintPause.setInterval(kRepaintPauseMilliseconds);
  connect(&FRepaintPause, &QTimer::timeout, this, [this] {
    if (FRepaintPending) RepaintMap();
  });
  setAcceptDrops(true);
  CreateActions();
}

void TForm1::CreateActions() {
  struct Row {
    const char* name;
    const char* label;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  const Row rows[] = {
      {"actionStartStop", "開始／停止", {Qt::Key_Return, Qt::Key_Enter}, [this] { StartOrStop(); }},
      {"actionStep", "1世代進める", {Qt::Key_Space}, [this] { StepOnce(); }},
      {"actionSave", "保存...", {QKeySequence::Save}, [this] { AskToSave(); }},
      {"actionOpen", "開く...", {QKeySequence::Open}, [this] { AskToOpen(false); }},
      {"actionOpenPicture", "画像だけを地図として開く...", {}, [this] { AskToOpen(true); }},
      {"actionRestart", "最初からやり直す", {Qt::CTRL | Qt::Key_R}, [this] { Restart(); }},
      {"actionCopy", "地図をコピー", {QKeySequence::Copy}, [this] { CopyMap(); }},
      {"actionTimerSpeed",
       "速度: 1 ms タイマー",
       {Qt::CTRL | Qt::Key_1},
       [this] { SetFullSpeed(false); }},
      {"actionFullSpeed", "速度: 全速力", {Qt::CTRL | Qt::Key_2}, [this] { SetFullSpeed(true); }},
      {"actionAbout", "バージョン情報", {Qt::Key_F1}, [this] { ShowAbout(); }},
  };
  auto* speeds = new QActionGroup(this);
  for (const Row& row : rows) {
    auto* action = new QAction(QString::fromUtf8(row.label), this);
    action->setObjectName(QString::fromLatin1(row.name));
    action->setShortcuts(row.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, [run = row.run] { kestrava::RunHandler(run); });
    addAction(action);
  }
  for (const char* name : {"actionTimerSpeed", "actionFullSpeed"}) {
    QAction* speed = Action(QString::fromLatin1(name));
    speed->setCheckable(true);
    speeds->addAction(speed);
  }
  Action(QStringLiteral("actionTimerSpeed"))->setChecked(true);
}

QAction* TForm1::Action(const QString& objectName) const {
  return findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
}

void TForm1::Loaded() {
  FormRgn1 = findChild<TFormRgn*>(QStringLiteral("FormRgn1"), Qt::FindDirectChildrenOnly);
  Timer1 = findChild<TTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly);
  ResData1 = findChild<TResData*>(QStringLiteral("ResData1"), Qt::FindDirectChildrenOnly);
  CheckBox21 = findChild<TCheckBox*>(QStringLiteral("CheckBox21"), Qt::FindDirectChildrenOnly);
  QStringList missing;
  for (int i = 0; i < kFactionCount; ++i) {
    FDoubleMoveBoxes[i] =
        findChild<TCheckBox*>(Name(kFactionControls[i].checkBox), Qt::FindDirectChildrenOnly);
    FCensusBoxes[i] =
        findChild<TEdit*>(Name(kFactionControls[i].censusBox), Qt::FindDirectChildrenOnly);
    if (!FDoubleMoveBoxes[i]) missing << Name(kFactionControls[i].checkBox);
    if (!FCensusBoxes[i]) missing << Name(kFactionControls[i].censusBox);
    if (FCensusBoxes[i]) FCensusBoxes[i]->installEventFilter(this);
  }
  if (!FormRgn1) missing << QStringLiteral("FormRgn1");
  if (!Timer1) missing << QStringLiteral("Timer1");
  if (!ResData1) missing << QStringLiteral("ResData1");
  if (!CheckBox21) missing << QStringLiteral("CheckBox21");
  if (FCensusBoxes[kWhiteFiguresFaction - 1]) {
    FCensusBoxes[kWhiteFiguresFaction - 1]->SetFontColor(kWhite);
  }
  if (!missing.isEmpty()) {
    throw std::runtime_error("Form1: the stored description lacks " +
                             missing.join(QStringLiteral(", ")).toStdString());
  }
}

void TForm1::FormCreate() {
  kestrava::RunHandler([this] {
    FActivated = false;
    TFormRgn* skin = Require(FormRgn1, "FormRgn1");
    skin->SetTransparentColor(kSkinTransparent);
    try {
      skin->BuildRegion();
      skin->ApplyRegion();
    } catch (...) {
      // Not cut to its outline, the window keeps an ordinary frame to be moved and closed by.
      setWindowFlag(Qt::FramelessWindowHint, false);
      throw;
    }
    // Until the map is read the world is empty: a map that fails to load leaves it so.
    FOrigin = kestrava::RunState{kestrava::RandomSource::ClockSeed(), 0, 0, {}};
    FWorld.Replace(kestrava::Raster(), FOrigin);
    const std::unique_ptr<QBuffer> stream = Require(ResData1, "ResData1")->GetStream();
    stream->seek(0);
    const QByteArray bytes = stream->readAll();
    FOriginMap = kestrava::ReadBmp(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()),
        "ResData1");
    FWorld.Replace(FOriginMap, FOrigin);
    skin->installEventFilter(this);
  });
}

void TForm1::SetStartingWorld(std::optional<kestrava::Raster> map,
                              const kestrava::RunState& state) {
  if (map) FOriginMap = std::move(*map);
  FOrigin = state;
  FOriginRunsFirst = true;
  ReplaceWorld(FOriginMap, FOrigin);
}

void TForm1::CheckFitsWindow(const kestrava::Raster& map, const std::string& source) {
  if (map.Width() > kMapArea.width() || map.Height() > kMapArea.height()) {
    throw kestrava::IoError(source + ": the window shows maps of up to " +
                            std::to_string(kMapArea.width()) + " x " +
                            std::to_string(kMapArea.height()) + " pixels; this one is " +
                            std::to_string(map.Width()) + " x " + std::to_string(map.Height()));
  }
}

void TForm1::ReplaceWorld(const kestrava::Raster& map, const kestrava::RunState& state) {
  TFormRgn* skin = Require(FormRgn1, "FormRgn1");
  if (FBareSkinUnderMap.isNull()) {
    FBareSkinUnderMap = skin->PictureBitmap().copy(kMapArea);
  }
  FWorld.Replace(map, state);
  for (int i = 0; i < kFactionCount; ++i) {
    Require(FDoubleMoveBoxes[i], kFactionControls[i].checkBox)
        ->setChecked(state.switches.doubleMove[i]);
    Require(FCensusBoxes[i], kFactionControls[i].censusBox)->clear();
  }
  Require(CheckBox21, "CheckBox21")->setChecked(state.switches.favour);
  // A smaller map must not leave the last one's edges on the skin.
  QPainter painter(&skin->PictureBitmap());
  painter.drawImage(kMapOrigin, FBareSkinUnderMap);
  painter.end();
  if (FActivated) {
    PaintMap();
  } else {
    skin->update();
  }
}

void TForm1::FormActivate() {
  kestrava::RunHandler([this] {
    if (FActivated) return;
    StepGeneration();
    FActivated = true;
  });
}

void TForm1::FormDestroy() { FWorld.Replace(kestrava::Raster(), FWorld.State()); }

void TForm1::Timer1Timer() { RunTick(FFullSpeed); }

// A failed generation leaves FBusy set: later ticks return at once until start clears it.
void TForm1::RunTick(bool batch) {
  kestrava::RunHandler([this, batch] {
    if (FBusy) return;
    FBusy = true;
    if (batch) {
      RunFullSpeedBatch();
    } else {
      StepGeneration();
    }
    FBusy = false;
  });
}

// Asked for behind the repaint of the last batch, so that the next batch starts as soon as the
// map is shown instead of at the timer's next tick.
void TForm1::ContinueFullSpeed() {
  if (FFullSpeed && Timer1 && Timer1->Enabled()) Timer1Timer();
}

// As many generations as fit in most of a frame; the map is drawn once, after the last.
void TForm1::RunFullSpeedBatch() {
  QElapsedTimer clock;
  clock.start();
  do {
    StepGeneration(false);
  } while (clock.elapsed() < kFullSpeedBatchMilliseconds);
  PaintMap();
  // The batch keeps the pace of frames itself; no repaint pause on top of it.
  if (FRepaintPending) RepaintMap();
  QMetaObject::invokeMethod(this, &TForm1::ContinueFullSpeed, Qt::QueuedConnection);
}

void TForm1::Image2Click() {
  kestrava::RunHandler([this] {
    FBusy = false;
    Require(Timer1, "Timer1")->SetEnabled(true);
  });
}

void TForm1::Image3Click() {
  kestrava::RunHandler([this] { Require(Timer1, "Timer1")->SetEnabled(false); });
}

void TForm1::Image1Click() {
  kestrava::RunHandler([this] { ExitProgram(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  kestrava::RunHandler([this] { ExitProgram(); });
  event->accept();
}

void TForm1::ExitProgram() {
  if (Timer1) Timer1->SetEnabled(false);
  if (FBusy) QCoreApplication::processEvents();
  QCoreApplication::exit(0);
}

void TForm1::FormRgn1MouseDown(Qt::MouseButton, Qt::MouseButtons Shift, int X, int Y) {
  if (!(Shift & Qt::LeftButton)) return;
  kestrava::RunHandler([&] { StartMove(X, Y); });
}

// The window system's own move where it has one; otherwise the window follows the mouse until
// the button comes up.
void TForm1::StartMove(int x, int y) {
  TFormRgn* skin = Require(FormRgn1, "FormRgn1");
  const QPoint pressGlobal = skin->mapToGlobal(QPoint(x, y));
  QWindow* handle = windowHandle();
  if (handle != nullptr && handle->startSystemMove()) {
    // The window system keeps the release; tell the skin the press is over.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(pressGlobal),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(skin, &release);
    return;
  }
  FFollower.Begin(this, pressGlobal);
}

kestrava::Switches TForm1::ReadSwitches() const {
  kestrava::Switches switches;
  for (int i = 0; i < kFactionCount; ++i) {
    switches.doubleMove[i] =
        Require(FDoubleMoveBoxes[i], kFactionControls[i].checkBox)->isChecked();
  }
  switches.favour = Require(CheckBox21, "CheckBox21")->isChecked();
  return switches;
}

// The check boxes are read once per generation, so a click takes effect from the next one.
void TForm1::StepGeneration(bool draw) {
  FWorld.SetSwitches(ReadSwitches());
  const bool censusDue = FWorld.Step();
  if (draw) PaintMap();
  if (censusDue) ShowCensus();
  emit GenerationDone();
}

QImage TForm1::MapImage() const { return kestrava::ImageView(FWorld.Map()); }

void TForm1::PaintMap() {
  TFormRgn* skin = Require(FormRgn1, "FormRgn1");
  if (FWorld.Map().Empty()) return;
  kestrava::PaintOpaque(skin->PictureBitmap(), kMapOrigin, FWorld.Map());
  if (FRepaintPause.isActive()) {
    FRepaintPending = true;
  } else {
    RepaintMap();
  }
}

void TForm1::RepaintMap() {
  FRepaintPending = false;
  if (FormRgn1)
    FormRgn1->update(QRect(kMapOrigin, QSize(FWorld.Map().Width(), FWorld.Map().Height())));
  FRepaintPause.start();
}

void TForm1::ShowCensus() {
  for (int i = 0; i < kFactionCount; ++i) {
    Require(FCensusBoxes[i], kFactionControls[i].censusBox)
        ->setText(kestrava::CensusText(FWorld.LatestCensus()[i]));
  }
}

kestrava::RunState TForm1::CurrentState() const {
  // The boxes as they stand now, which the next generation will use.
  kestrava::RunState state = FWorld.State();
  state.switches = ReadSwitches();
  return state;
}

void TForm1::StartOrStop() {
  if (Require(Timer1, "Timer1")->Enabled()) {
    Image3Click();
  } else {
    Image2Click();
  }
}

void TForm1::StepOnce() {
  if (Require(Timer1, "Timer1")->Enabled()) return;
  RunTick(false);
}

void TForm1::Restart() {
  kestrava::RunHandler([this] {
    ReplaceWorld(FOriginMap, FOrigin);
    if (FOriginRunsFirst && FActivated) StepGeneration();
  });
}

void TForm1::SaveTo(const QString& path) {
  kestrava::RunHandler([&] {
    if (FWorld.Map().Empty()) throw std::runtime_error("there is no map to save");
    const std::vector<std::uint8_t> bytes = kestrava::EncodeSave(FWorld.Map(), CurrentState());
    kestrava::AtomicFile file(path.toStdString());
    file.Write(bytes);
    file.Commit();
  });
}

void TForm1::OpenFile(const QString& path, bool pictureOnly) {
  kestrava::RunHandler([&] {
    kestrava::MapOrSave opened;
    try {
      opened = kestrava::LoadMapOrSave(path.toStdString(), pictureOnly);
    } catch (const kestrava::SaveStateError& e) {
      throw std::runtime_error(std::string(e.what()) +
                               "\n「画像だけを地図として開く」で画像だけを開けます"
                               " (the picture alone opens as a plain map from the menu).");
    }
    const kestrava::RunState state =
        opened.state ? *opened.state
                     : kestrava::RunState{FWorld.Generator().Seed(), 0, 0, ReadSwitches()};
    // Checked before anything is replaced, so a refusal keeps the current world.
    CheckFitsWindow(opened.map, path.toStdString());
    FOriginMap = std::move(opened.map);
    FOrigin = state;
    FOriginRunsFirst = false;
    ReplaceWorld(FOriginMap, FOrigin);
  });
}

void TForm1::AskToSave() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存"), QString(),
                                              QStringLiteral("PNG (*.png)"), nullptr,
                                              QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  SaveTo(path);
}

void TForm1::AskToOpen(bool pictureOnly) {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("開く"), QString(), QStringLiteral("地図 (*.bmp *.png *.BMP *.PNG)"),
      nullptr, QFileDialog::DontUseNativeDialog);
  if (!path.isEmpty()) OpenFile(path, pictureOnly);
}

void TForm1::CopyMap() {
  if (FWorld.Map().Empty()) throw std::runtime_error("there is no map to copy");
  QGuiApplication::clipboard()->setImage(MapImage().copy());
}

void TForm1::SetFullSpeed(bool on) {
  FFullSpeed = on;
  Action(on ? QStringLiteral("actionFullSpeed") : QStringLiteral("actionTimerSpeed"))
      ->setChecked(true);
}

void TForm1::ShowAbout() {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Kestrava"),
                              QStringLiteral("Kestrava %1\n\n"
                                             "Return / Enter\t開始／停止\n"
                                             "Space\t1世代進める\n"
                                             "Ctrl+S\t保存\n"
                                             "Ctrl+O\t開く\n"
                                             "Ctrl+R\t最初からやり直す\n"
                                             "Ctrl+C\t地図をコピー\n"
                                             "Ctrl+1 / Ctrl+2\t1 ms タイマー / 全速力\n"
                                             "F1\tバージョン情報")
                                  .arg(QStringLiteral(KESTRAVA_VERSION)),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("aboutBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TForm1::ShowContextMenu(const QPoint& global) {
  if (!FMenu) {
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("contextMenu"));
    FMenu->setFont(font());
    const char* groups[][3] = {{"actionStartStop", "actionStep", nullptr},
                               {"actionSave", "actionOpen", "actionOpenPicture"},
                               {"actionRestart", "actionCopy", nullptr},
                               {"actionTimerSpeed", "actionFullSpeed", nullptr},
                               {"actionAbout", nullptr, nullptr}};
    for (const auto& group : groups) {
      if (!FMenu->isEmpty()) FMenu->addSeparator();
      for (const char* name : group) {
        if (name != nullptr) FMenu->addAction(Action(QString::fromLatin1(name)));
      }
    }
  }
  FMenu->popup(global);
}

// A right press and release without a drag on the skin opens the menu; the window stays put.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The census boxes would take Ctrl+C and the like for their own text; the window's keys
  // work wherever the focus is.
  if (event->type() == QEvent::ShortcutOverride) {
    const QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : actions()) {
      if (action->shortcuts().contains(key)) return true;
    }
    return false;
  }
  if (watched != FormRgn1.data()) return TForm::eventFilter(watched, event);
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseMove) {
    return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
    FRightPress = global;
  } else if (FRightPress &&
             (global - *FRightPress).manhattanLength() > QApplication::startDragDistance()) {
    FRightPress.reset();
  } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton &&
             FRightPress) {
    FRightPress.reset();
    ShowContextMenu(global);
  }
  return false;
}

namespace {
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
  return data->urls().front().toLocalFile();
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  if (OpenDropped(event->mimeData())) event->acceptProposedAction();
}

bool TForm1::OpenDropped(const QMimeData* mime) {
  const QString path = DroppedFile(mime);
  if (path.isEmpty()) return false;
  OpenFile(path);
  return true;
}
