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
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <algorithm>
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
#include "StatusLine.h"
#include "WindowGeometry.h"
#include "ZoomedMap.h"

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
// A paced run catches up on the generations a short stall held back (a file dialog opening);
// one that falls further behind than this (a stalled machine, a sweep slower than the pace)
// goes on from now rather than rushing through the backlog.
constexpr std::int64_t kMostBehindNanoseconds = 1'000'000'000;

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
  CreatePaintActions();
  CreateTimelineActions();
  WatchStory();
  CreateChart();
}

void TForm1::CreateActions() {
  const ActionRow rows[] = {
      {"actionStartStop",
       QT_TR_NOOP("Start / stop"),
       {Qt::Key_Return, Qt::Key_Enter},
       [this] { StartOrStop(); }},
      {"actionStep", QT_TR_NOOP("Step one generation"), {Qt::Key_Space}, [this] { StepOnce(); }},
      {"actionSave", QT_TR_NOOP("Save..."), {QKeySequence::Save}, [this] { AskToSave(); }},
      {"actionOpen", QT_TR_NOOP("Open..."), {QKeySequence::Open}, [this] { AskToOpen(false); }},
      {"actionOpenPicture",
       QT_TR_NOOP("Open a save's picture alone as a map..."),
       {},
       [this] { AskToOpen(true); }},
      {"actionRestart", QT_TR_NOOP("Start over"), {Qt::CTRL | Qt::Key_R}, [this] { Restart(); }},
      {"actionCopy", QT_TR_NOOP("Copy the map"), {QKeySequence::Copy}, [this] { CopyMap(); }},
      {"actionExportRecording",
       QT_TR_NOOP("Export a recording..."),
       {},
       [this] { AskToExportRecording(); }},
      {"actionFaster",
       QT_TR_NOOP("Faster"),
       {Qt::Key_Plus, Qt::KeypadModifier | Qt::Key_Plus},
       [this] { StepSpeed(+1); }},
      {"actionSlower",
       QT_TR_NOOP("Slower"),
       {Qt::Key_Minus, Qt::KeypadModifier | Qt::Key_Minus},
       [this] { StepSpeed(-1); }},
      {"actionAbout", QT_TR_NOOP("About"), {Qt::Key_F1}, [this] { ShowAbout(); }},
  };
  AddActions(rows);
  auto* speeds = new QActionGroup(this);
  for (const kestrava::Speed& speed : kestrava::kSpeeds) {
    auto* action = new QAction(kestrava::SpeedName(speed), this);
    action->setObjectName(SpeedActionName(speed));
    action->setCheckable(true);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    if (speed == kestrava::kTimerSpeed) action->setShortcut(Qt::CTRL | Qt::Key_1);
    if (speed == kestrava::kFullSpeed) action->setShortcut(Qt::CTRL | Qt::Key_2);
    connect(action, &QAction::triggered, this,
            [this, speed] { kestrava::RunHandler([&] { SetSpeed(speed); }); });
    speeds->addAction(action);
    addAction(action);
  }
  Action(SpeedActionName(FSpeed))->setChecked(true);
}

void TForm1::AddActions(std::span<const ActionRow> rows) {
  for (const ActionRow& row : rows) {
    auto* action = new QAction(tr(row.label), this);
    action->setObjectName(QString::fromLatin1(row.name));
    action->setShortcuts(row.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, [run = row.run] { kestrava::RunHandler(run); });
    addAction(action);
  }
}

QString TForm1::SpeedActionName(kestrava::Speed speed) {
  if (speed == kestrava::kTimerSpeed) return QStringLiteral("actionTimerSpeed");
  if (speed == kestrava::kFullSpeed) return QStringLiteral("actionFullSpeed");
  return QStringLiteral("actionSpeed%1").arg(speed.perSecond);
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
  FitFavourCaption();
  CreateStatusLine();
  CreateTimeline();
}

// The style draws the box, a gap and the caption; a caption wider than what is left is cut.
// Narrower letters (a font stretch) keep every character, at every screen scale.
void TForm1::FitFavourCaption() {
  constexpr int kSlack = 2;  // pixels kept free at the right, for rounding at other scales
  QFont captionFont = CheckBox21->font();
  for (int stretch = 100; stretch >= 70; --stretch) {
    captionFont.setStretch(stretch);
    CheckBox21->setFont(captionFont);
    // As the check box measures itself, without the size it keeps from before the change.
    QStyleOptionButton option;
    option.initFrom(CheckBox21);
    option.text = CheckBox21->text();
    const QSize text = CheckBox21->style()
                           ->itemTextRect(CheckBox21->fontMetrics(), QRect(), Qt::TextShowMnemonic,
                                          false, option.text)
                           .size();
    const QSize needed =
        CheckBox21->style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, CheckBox21);
    if (needed.width() + kSlack <= CheckBox21->width()) return;
  }
}

void TForm1::CreateStatusLine() {
  FStatusLine = new QLabel(this);
  FStatusLine->setObjectName(QStringLiteral("statusLine"));
  FStatusLine->setGeometry(kestrava::kStatusLineArea);
  FStatusLine->setAttribute(Qt::WA_TransparentForMouseEvents);
  FStatusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette ink = FStatusLine->palette();
  ink.setColor(QPalette::WindowText, QColor(74, 48, 24));  // the map frame's brown
  FStatusLine->setPalette(ink);
  FStatusLine->raise();
  UpdateStatusLine();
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
  FOriginShared.reset();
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
  ShowReplacedWorld();
}

// The controls and the map area for the world just put in place.
void TForm1::ShowReplacedWorld() {
  ShowSwitches();
  for (int i = 0; i < kFactionCount; ++i)
    Require(FCensusBoxes[i], kFactionControls[i].censusBox)->clear();
  FView.SetMapSize(FWorld.Map().Width(), FWorld.Map().Height());
  ShowBrush();
  RedrawMapArea();
  UpdateStatusLine();
}

// Around a smaller map, or a zoomed map narrower than the area, the map area shows the bare
// parchment of the check boxes (never the last picture's edges, nor the skin's sea), so the
// map's edge shows.
void TForm1::RedrawMapArea() {
  TFormRgn* skin = Require(FormRgn1, "FormRgn1");
  QPainter painter(&skin->PictureBitmap());
  painter.drawImage(kMapOrigin, FBareSkinUnderMap);
  const QRect mapRect(kMapOrigin, QSize(FView.ShownWidth(), FView.ShownHeight()));
  painter.setClipRegion(QRegion(kMapArea).subtracted(QRegion(mapRect)));
  painter.fillRect(kMapArea, CheckBox21->palette().color(QPalette::Window));
  painter.end();
  skin->update(kMapArea);
  if (FActivated) PaintMap();
}

void TForm1::FormActivate() {
  kestrava::RunHandler([this] {
    if (FActivated) return;
    StepGeneration();
    FActivated = true;
  });
}

void TForm1::FormDestroy() { FWorld.Replace(kestrava::Raster(), FWorld.State()); }

void TForm1::Timer1Timer() { RunTick(FSpeed.kind); }

// A failed generation leaves FBusy set: later ticks return at once until start clears it.
void TForm1::RunTick(kestrava::Speed::Kind kind) {
  kestrava::RunHandler([this, kind] {
    if (FBusy) return;
    FBusy = true;
    switch (kind) {
      case kestrava::Speed::Kind::Full:
        RunFullSpeedBatch();
        break;
      case kestrava::Speed::Kind::Paced:
        RunPacedGenerations();
        break;
      case kestrava::Speed::Kind::Timer:
        StepGeneration();
        break;
    }
    FBusy = false;
  });
}

// The ticks only wake the window: the clock says how many generations are due, so the rate
// holds however late or often the ticks come.
void TForm1::RunPacedGenerations() {
  if (!FPaceClock.isValid()) RestartPace();
  const std::int64_t rate = FSpeed.perSecond;
  const std::int64_t due = FPaceClock.nsecsElapsed() * rate / 1'000'000'000;
  if (due - FPaceDone > kMostBehindNanoseconds * rate / 1'000'000'000 + 1) FPaceDone = due - 1;
  while (FPaceDone < due) {
    ++FPaceDone;
    StepGeneration(FPaceDone == due);
  }
}

void TForm1::RestartPace() {
  FPaceClock.start();
  FPaceDone = 0;
}

// Asked for behind the repaint of the last batch, so that the next batch starts as soon as the
// map is shown instead of at the timer's next tick.
void TForm1::ContinueFullSpeed() {
  if (FullSpeed() && Running()) Timer1Timer();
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
    TTimer* timer = Require(Timer1, "Timer1");
    if (!timer->Enabled()) RestartPace();
    timer->SetEnabled(true);
    RunStateChanged();
  });
}

void TForm1::Image3Click() {
  kestrava::RunHandler([this] {
    Require(Timer1, "Timer1")->SetEnabled(false);
    RunStateChanged();
  });
}

// Space does nothing while running, so its menu item is off then.
void TForm1::RunStateChanged() {
  Action(QStringLiteral("actionStep"))->setEnabled(!Running());
  Action(SpeedActionName(FSpeed))->setChecked(true);
  UpdateStatusLine();
}

void TForm1::UpdateStatusLine() {
  if (!FStatusLine) return;
  FStatusLine->setText(kestrava::StatusLineText(
      kestrava::StatusFacts{FWorld.Generation(), Running(), FSpeed, FOrigin.generator, FBrushText,
                            FHistory.LastDropped()}));
  if (FTimeline) FTimeline->Show(FHistory.Start(), FHistory.End(), FWorld.Generation());
}

void TForm1::SetBrushText(const QString& text) {
  FBrushText = text;
  UpdateStatusLine();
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
  if (FRebuildProgress) FRebuildProgress->cancel();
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
  FEditor.ApplyPending(FWorld);
  FWorld.SetSwitches(ReadSwitches());
  // Along the recorded history the switches change as they did then.
  const bool censusDue = FHistory.Step();
  if (FWorld.CurrentSwitches() != ReadSwitches()) ShowSwitches();
  if (draw) PaintMap();
  if (censusDue) ShowCensus();
  emit GenerationDone();
}

QImage TForm1::MapImage() const { return kestrava::ImageView(FWorld.Map()); }

// The map and the status line are shown at most once a frame; a generation in between only
// draws onto the skin.
void TForm1::PaintMap() {
  TFormRgn* skin = Require(FormRgn1, "FormRgn1");
  if (!FWorld.Map().Empty()) {
    kestrava::PaintZoomed(skin->PictureBitmap(), kMapOrigin, FWorld.Map(), FView);
    if (FWandererMark.isActive()) {
      kestrava::MarkWanderers(skin->PictureBitmap(), kMapOrigin, FWorld.Map(), FView);
    }
  }
  if (FRepaintPause.isActive()) {
    FRepaintPending = true;
  } else {
    RepaintMap();
  }
}

void TForm1::RepaintMap() {
  FRepaintPending = false;
  if (FormRgn1) FormRgn1->update(QRect(kMapOrigin, QSize(FView.ShownWidth(), FView.ShownHeight())));
  UpdateStatusLine();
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
  RunTick(kestrava::Speed::Kind::Timer);  // one generation, whatever the speed
}

void TForm1::Restart() {
  kestrava::RunHandler([this] {
    kestrava::WorldSnapshot before = Snapshot();
    ReplaceWorld(FOriginMap, FOrigin);
    if (FOriginRunsFirst && FActivated) StepGeneration();
    FEditor.RecordReplace(std::move(before), Snapshot());
  });
}

void TForm1::SaveTo(const QString& path) {
  kestrava::RunHandler([&] { WriteSave(path, SaveNow()); });
}

std::vector<std::uint8_t> TForm1::SaveNow() const {
  if (FWorld.Map().Empty()) throw std::runtime_error(tr("there is no map to save").toStdString());
  const kestrava::SavedHistory history = HistoryToSave();
  return kestrava::EncodeSave(FWorld.Map(), CurrentState(), &history);
}

void TForm1::WriteSave(const QString& path, const std::vector<std::uint8_t>& bytes) {
  kestrava::AtomicFile file(path.toStdString());
  file.Write(bytes);
  file.Commit();
}

void TForm1::OpenFile(const QString& path, bool pictureOnly) {
  kestrava::RunHandler([&] {
    kestrava::MapOrSave opened;
    try {
      opened = kestrava::LoadMapOrSave(path.toStdString(), pictureOnly, kestrava::kMapAreaLimit);
    } catch (const kestrava::SaveStateError& e) {
      throw std::runtime_error(std::string(e.what()) + "\n" +
                               tr("Its picture alone opens as a plain map with \"%1\" in the menu.")
                                   .arg(Action(QStringLiteral("actionOpenPicture"))->text())
                                   .toStdString());
    }
    const kestrava::RunState state =
        opened.state ? *opened.state
                     : kestrava::RunState{FWorld.Generator().Seed(), 0, 0, ReadSwitches()};
    // Checked before anything is replaced, so a refusal keeps the current world.
    CheckFitsWindow(opened.map, path.toStdString());
    kestrava::WorldSnapshot before = Snapshot();
    FOriginMap = std::move(opened.map);
    FOrigin = state;
    FOriginRunsFirst = false;
    FOriginShared.reset();
    ReplaceWorld(FOriginMap, FOrigin);
    // The story first, so that a redo of this open brings it back too.
    TakeStory(path, opened);
    FEditor.RecordReplace(std::move(before), Snapshot());
  });
}

// The world of the moment the player asked: a run goes on behind the dialog, and the save is
// what was on the screen when Ctrl+S was pressed.
void TForm1::AskToSave() {
  const std::vector<std::uint8_t> bytes = SaveNow();
  QString path = QFileDialog::getSaveFileName(this, tr("Save"), QString(), tr("PNG (*.png)"),
                                              nullptr, QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  WriteSave(path, bytes);
}

void TForm1::AskToOpen(bool pictureOnly) {
  const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QString(),
                                                    tr("Maps (*.bmp *.png *.BMP *.PNG)"), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  if (!path.isEmpty()) OpenFile(path, pictureOnly);
}

void TForm1::CopyMap() {
  if (FWorld.Map().Empty()) throw std::runtime_error(tr("there is no map to copy").toStdString());
  QGuiApplication::clipboard()->setImage(MapImage().copy());
}

void TForm1::SetFullSpeed(bool on) { SetSpeed(on ? kestrava::kFullSpeed : kestrava::kTimerSpeed); }

void TForm1::SetSpeed(kestrava::Speed speed) {
  kestrava::SpeedIndex(speed);  // refuses a speed the menu does not have
  FSpeed = speed;
  RestartPace();
  RunStateChanged();
}

void TForm1::StepSpeed(int step) {
  const int index = std::clamp(kestrava::SpeedIndex(FSpeed) + step, 0,
                               static_cast<int>(kestrava::kSpeeds.size()) - 1);
  SetSpeed(kestrava::kSpeeds[index]);
}

// A table, so the keys and what they do stand in two columns whatever the font.
void TForm1::ShowAbout() {
  const auto text = [this](const char* action) {
    return Action(QString::fromLatin1(action))->text();
  };
  const std::pair<QString, QString> keys[] = {
      {QStringLiteral("Return / Enter"), text("actionStartStop")},
      {QStringLiteral("Space"), text("actionStep")},
      {QStringLiteral("Ctrl+S"), text("actionSave")},
      {QStringLiteral("Ctrl+O"), text("actionOpen")},
      {QStringLiteral("Ctrl+R"), text("actionRestart")},
      {QStringLiteral("Ctrl+C"), text("actionCopy")},
      {QStringLiteral("+ / -"),
       text("actionFaster") + QStringLiteral(" / ") + text("actionSlower")},
      {QStringLiteral("Ctrl+1 / Ctrl+2"), kestrava::SpeedName(kestrava::kTimerSpeed) +
                                              QStringLiteral(" / ") +
                                              kestrava::SpeedName(kestrava::kFullSpeed)},
      {QStringLiteral("B"), text("actionPaintMode")},
      {QStringLiteral("[ / ]"),
       text("actionBrushSmaller") + QStringLiteral(" / ") + text("actionBrushLarger")},
      {QStringLiteral("Ctrl+Z"), text("actionUndo")},
      {QStringLiteral("Ctrl+Shift+Z / Ctrl+Y"), text("actionRedo")},
      {QStringLiteral("Ctrl+0"), text("actionWholeMap")},
      {QStringLiteral("W"), text("actionMarkWanderer")},
      {QStringLiteral("G"), text("actionChart")},
      {QStringLiteral("← / →"), text("actionBack") + QStringLiteral(" / ") + text("actionForward")},
      {QStringLiteral("Shift+← / Shift+→"),
       text("actionBack100") + QStringLiteral(" / ") + text("actionForward100")},
      {QStringLiteral("Home"), text("actionFirstGeneration")},
      {QStringLiteral("F1"), text("actionAbout")},
  };
  QString rows;
  for (const auto& [key, does] : keys) {
    rows += QStringLiteral("<tr><td>%1</td><td width=\"16\"></td><td>%2</td></tr>")
                .arg(key.toHtmlEscaped(), does.toHtmlEscaped());
  }
  auto* box =
      new QMessageBox(QMessageBox::Information, QStringLiteral("Kestrava"),
                      QStringLiteral("<p>Kestrava %1</p><p>%2</p>"
                                     "<table cellspacing=\"0\" cellpadding=\"2\">%3</table>")
                          .arg(QStringLiteral(KESTRAVA_VERSION),
                               tr("Seed %1").arg(FOrigin.generator).toHtmlEscaped(), rows),
                      QMessageBox::Ok, this);
  box->setTextFormat(Qt::RichText);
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
                               {"actionExportRecording", nullptr, nullptr},
                               {"actionRestart", "actionCopy", nullptr},
                               {"actionFaster", "actionSlower", nullptr},
                               {"actionPaintMode", "actionBrushSmaller", "actionBrushLarger"},
                               {"actionUndo", "actionRedo", nullptr},
                               {"actionWholeMap", "actionMarkWanderer", "actionChart"},
                               {"actionAbout", nullptr, nullptr}};
    for (const auto& group : groups) {
      if (!FMenu->isEmpty()) FMenu->addSeparator();
      for (const char* name : group) {
        if (name != nullptr) FMenu->addAction(Action(QString::fromLatin1(name)));
      }
      if (std::string_view(group[0]) == "actionFaster") {
        // Every speed, the one running checked.
        QMenu* speeds = FMenu->addMenu(tr("Speed"));
        speeds->setObjectName(QStringLiteral("speedMenu"));
        speeds->setFont(font());
        for (const kestrava::Speed& speed : kestrava::kSpeeds)
          speeds->addAction(Action(SpeedActionName(speed)));
      }
      if (std::string_view(group[0]) == "actionPaintMode") FMenu->addMenu(BrushMenu());
    }
  }
  FMenu->popup(global);
}

// A right press and release without a drag on the skin opens the menu; the window stays put.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The census boxes would take Ctrl+C and the like for their own text; the window's keys
  // work wherever the focus is.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Ctrl+C copies a census box's selected figures, as an edit box does; the map otherwise.
    if (keyEvent->matches(QKeySequence::Copy)) {
      const auto* edit = qobject_cast<const QLineEdit*>(watched);
      if (edit != nullptr && edit->hasSelectedText()) return false;
    }
    const QKeySequence key(keyEvent->keyCombination());
    for (const QAction* action : actions()) {
      if (action->shortcuts().contains(key)) return true;
    }
    return false;
  }
  if (FilterCensusClick(watched, event)) return true;
  if (watched != FormRgn1.data()) return TForm::eventFilter(watched, event);
  if (FilterMapMouse(event)) return true;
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
