#include "Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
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

namespace {

using kestrava::kFactionCount;
using kestrava::kFactions;

constexpr quint32 kSkinTransparent = 16711935;  // RGB(255, 0, 255)
constexpr QPoint kMapOrigin{31, 34};
// Faction 14's census box is black; its figures are drawn in white.
constexpr int kWhiteFiguresFaction = 14;
constexpr quint32 kWhite = 0xFFFFFF;
// A screen shows about 60 frames a second; drawing the map more often only loads the display.
constexpr int kFrameMilliseconds = 16;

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
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  QFont windowFont = font();
  windowFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                          QStringLiteral("Noto Sans CJK JP")});
  windowFont.setPixelSize(12);
  setFont(windowFont);
  FRepaintPause.setSingleShot(true);
  FRepaintPause.setTimerType(Qt::PreciseTimer);
  FRepaintPause.setInterval(kFrameMilliseconds);
  connect(&FRepaintPause, &QTimer::timeout, this, [this] {
    if (FRepaintPending) RepaintMap();
  });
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
    FRandom.SetSeed(kestrava::RandomSource::ClockSeed());
    FMap = kestrava::Raster();
    const std::unique_ptr<QBuffer> stream = Require(ResData1, "ResData1")->GetStream();
    stream->seek(0);
    const QByteArray bytes = stream->readAll();
    FMap = kestrava::ReadBmp(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()),
        "ResData1");
    FSweeper->RasterChanged();
    FGenCount = 0;
  });
}

void TForm1::FormActivate() {
  kestrava::RunHandler([this] {
    if (FActivated) return;
    StepGeneration();
    FActivated = true;
  });
}

void TForm1::FormDestroy() {
  FMap = kestrava::Raster();
  FSweeper->RasterChanged();
}

// A failed generation leaves FBusy set: later ticks return at once until start clears it.
void TForm1::Timer1Timer() {
  kestrava::RunHandler([this] {
    if (FBusy) return;
    FBusy = true;
    StepGeneration();
    FBusy = false;
  });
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

void TForm1::StepGeneration() {
  const kestrava::Switches switches = ReadSwitches();
  FCensus = FSweeper->Sweep(FMap, FRandom, switches);
  PaintMap();
  ++FGenCount;
  if (FGenCount > 10) {
    ShowCensus();
    FGenCount = 0;
  }
  emit GenerationDone();
}

void TForm1::PaintMap() {
  TFormRgn* skin = Require(FormRgn1, "FormRgn1");
  if (FMap.Empty()) return;
  const QImage map(FMap.Row(0), FMap.Width(), FMap.Height(),
                   static_cast<qsizetype>(FMap.RowBytes()), QImage::Format_BGR888);
  QPainter painter(&skin->PictureBitmap());
  painter.drawImage(kMapOrigin, map);
  painter.end();
  if (FRepaintPause.isActive()) {
    FRepaintPending = true;
  } else {
    RepaintMap();
  }
}

void TForm1::RepaintMap() {
  FRepaintPending = false;
  if (FormRgn1) FormRgn1->update(QRect(kMapOrigin, QSize(FMap.Width(), FMap.Height())));
  FRepaintPause.start();
}

void TForm1::ShowCensus() {
  const QString separator = QLocale().groupSeparator();
  for (int i = 0; i < kFactionCount; ++i) {
    Require(FCensusBoxes[i], kFactionControls[i].censusBox)
        ->setText(kestrava::CensusText(FCensus[i], separator));
  }
}
