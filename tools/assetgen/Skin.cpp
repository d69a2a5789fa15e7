#include "Skin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "Edges.h"
#include "Legend.h"
#include "Noise.h"
#include "Parchment.h"

namespace kestrava::assetgen {
namespace {

// The sheet's visible span and the rollers above and below it.
constexpr int kSheetLeft = 15;
constexpr int kSheetRight = 855;
constexpr int kSheetTop = 20;
constexpr int kSheetBottom = 560;
constexpr int kTopRollerTop = 3;
constexpr int kTopRollerBottom = 30;
constexpr int kBottomRollerTop = 550;
constexpr int kBottomRollerBottom = 578;
constexpr int kRollerLeft = 10;
constexpr int kRollerRight = 860;

// Faction panel: row k's top is 40 + 24 (k - 1); check box at 676, census box ends at 837.
constexpr int kPanelLeft = 676;
constexpr int kPanelRight = 838;
constexpr int kFirstRowTop = 40;
constexpr int kRowPitch = 24;

// Pixels blending into the cut-away colour would stay in the window's shape, so edges are
// blended against this tone instead.
const QColor kEdgeTone(150, 118, 72);

QPainterPath SheetOutline() {
  // Gently uneven side edges, as cut by hand.
  const Noise wobble(921);
  QPainterPath path;
  path.moveTo(kSheetLeft, kSheetTop);
  for (int y = kSheetTop; y <= kSheetBottom; y += 4)
    path.lineTo(kSheetRight + 1.6 * wobble.Fractal(1.0, y / 30.0, 2), y);
  for (int y = kSheetBottom; y >= kSheetTop; y -= 4)
    path.lineTo(kSheetLeft + 1.6 * wobble.Fractal(5.0, y / 30.0, 2), y);
  path.closeSubpath();
  return path;
}

QImage SheetTexture() {
  QImage texture(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
  for (int y = 0; y < kSkinHeight; ++y)
    for (int x = 0; x < kSkinWidth; ++x) {
      QColor c = ParchmentTone(x, y);
      // Aged, darker margins towards the sheet's sides.
      const int side = std::min(x - kSheetLeft, kSheetRight - x);
      if (side < 14) {
        const double t = (14 - std::max(side, 0)) / 14.0;
        const double k = 1.0 - 0.22 * t * t;
        c = QColor(static_cast<int>(c.red() * k), static_cast<int>(c.green() * k),
                   static_cast<int>(c.blue() * k * 0.95));
      }
      texture.setPixel(x, y, c.rgb());
    }
  return texture;
}

void PaintSheet(QPainter& p) {
  const QPainterPath sheet = SheetOutline();
  p.fillPath(sheet, QBrush(SheetTexture()));
  p.save();
  p.setClipPath(sheet);
  // The rollers' shadows on the sheet.
  QLinearGradient top(0, kTopRollerBottom, 0, kTopRollerBottom + 6);
  top.setColorAt(0, QColor(90, 60, 25, 110));
  top.setColorAt(1, QColor(90, 60, 25, 0));
  p.fillRect(QRect(0, kTopRollerBottom, kSkinWidth, 6), top);
  QLinearGradient bottom(0, kBottomRollerTop, 0, kBottomRollerTop - 3);
  bottom.setColorAt(0, QColor(90, 60, 25, 90));
  bottom.setColorAt(1, QColor(90, 60, 25, 0));
  p.fillRect(QRect(0, kBottomRollerTop - 3, kSkinWidth, 3), bottom);
  p.restore();
}

void PaintMapPlace(QPainter& p) {
  // The sea the map covers from the first generation on.
  p.fillRect(QRect(kMapLeft, kMapTop, kMapRight - kMapLeft, kMapBottom - kMapTop),
             QColor(kSea.r, kSea.g, kSea.b));
  // A three-line frame: ink, gilt, ink, just outside the map.
  const QColor gilt(196, 150, 60);
  const QColor lines[] = {kInk, gilt, kInk};
  for (int k = 0; k < 3; ++k) {
    const int out = 3 - k;
    p.setPen(QPen(lines[k], 1));
    p.drawRect(QRectF(kMapLeft - out + 0.5, kMapTop - out + 0.5, kMapRight - kMapLeft + 2 * out - 1,
                      kMapBottom - kMapTop + 2 * out - 1));
  }
  // Gilt studs at the corners.
  p.setPen(Qt::NoPen);
  p.setBrush(gilt);
  for (const QPointF c :
       {QPointF(kMapLeft - 2, kMapTop - 2), QPointF(kMapRight + 1, kMapTop - 2),
        QPointF(kMapLeft - 2, kMapBottom + 1), QPointF(kMapRight + 1, kMapBottom + 1)})
    p.drawEllipse(c, 2.2, 2.2);
}

void PaintPanel(QPainter& p) {
  // Faint ruled lines under each faction's row, like a ledger.
  p.setPen(QPen(QColor(150, 115, 65, 120), 1, Qt::DotLine));
  for (int k = 1; k <= kFactionCount; ++k) {
    const double y = kFirstRowTop + kRowPitch * (k - 1) + 21.5;
    p.drawLine(QPointF(kPanelLeft, y), QPointF(kPanelRight, y));
  }
  // A column rule between the switches and the census.
  p.setPen(QPen(QColor(150, 115, 65, 90), 1));
  p.drawLine(QPointF(768.5, kFirstRowTop - 2), QPointF(768.5, kFirstRowTop + 24 * 19 + 22));
}

void PaintCompass(QPainter& p, QPointF centre, double r) {
  p.save();
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, r * 0.62, r * 0.62);
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    const double len = k % 2 == 0 ? r : r * 0.55;
    const QPointF tip(centre.x() + len * std::sin(a), centre.y() - len * std::cos(a));
    const QPointF left(centre.x() + r * 0.26 * std::sin(a - M_PI / 2),
                       centre.y() - r * 0.26 * std::cos(a - M_PI / 2));
    const QPointF right(centre.x() + r * 0.26 * std::sin(a + M_PI / 2),
                        centre.y() - r * 0.26 * std::cos(a + M_PI / 2));
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(k == 0 ? QColor(170, 40, 30) : (k % 2 == 0 ? kInk : QColor(196, 150, 60)));
    p.drawPolygon(QPolygonF({tip, left, centre}));
    p.setBrush(k % 2 == 0 ? QColor(238, 226, 190) : QColor(150, 115, 65));
    p.drawPolygon(QPolygonF({tip, right, centre}));
  }
  p.restore();
}

// A rolled-up end of the scroll: a shaded cylinder with the paper's curl at both ends and a
// turned wooden knob beyond each end.
void PaintRoller(QPainter& p, int top, int bottom) {
  const double h = bottom - top;
  const double mid = (top + bottom) / 2.0;
  for (const double cx : {kRollerLeft - 3.0, kRollerRight + 3.0}) {
    QLinearGradient wood(0, mid - h * 0.32, 0, mid + h * 0.32);
    wood.setColorAt(0, QColor(92, 52, 22));
    wood.setColorAt(0.35, QColor(188, 124, 62));
    wood.setColorAt(1, QColor(72, 38, 14));
    p.setPen(QPen(QColor(60, 32, 12), 1));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(cx - 6.5, mid - h * 0.32, 13, h * 0.64), 4, 4);
  }
  QLinearGradient paper(0, top, 0, bottom);
  paper.setColorAt(0, QColor(150, 116, 68));
  paper.setColorAt(0.18, QColor(212, 190, 140));
  paper.setColorAt(0.38, QColor(240, 228, 186));
  paper.setColorAt(0.62, QColor(228, 211, 162));
  paper.setColorAt(0.86, QColor(176, 142, 92));
  paper.setColorAt(1, QColor(120, 88, 48));
  p.setPen(QPen(QColor(110, 78, 40), 1));
  p.setBrush(paper);
  const QRectF body(kRollerLeft, top, kRollerRight - kRollerLeft, h);
  p.drawRoundedRect(body, 5, h / 2.2);
  // The paper's curl at both ends: nested arcs.
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 3; ++k) {
    p.setPen(QPen(QColor(120, 88, 48, 160 - 40 * k), 1));
    const double w = 7 - 2 * k;
    p.drawEllipse(QRectF(kRollerLeft + 1 + k, top + 2 + k, w, h - 4 - 2 * k));
    p.drawEllipse(QRectF(kRollerRight - 1 - k - w, top + 2 + k, w, h - 4 - 2 * k));
  }
}

void PaintTitle(QPainter& p) {
  QFont font = GothicFont(15);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(font);
  const QRectF band(kRollerLeft, kTopRollerTop, kRollerRight - kRollerLeft,
                    kTopRollerBottom - kTopRollerTop);
  p.setPen(QColor(250, 240, 210));
  p.drawText(band.translated(0.6, 0.9), Qt::AlignCenter, QStringLiteral("KESTRAVA"));
  p.setPen(kInk);
  p.drawText(band, Qt::AlignCenter, QStringLiteral("KESTRAVA"));
}

}  // namespace

QImage DrawSkin() {
  QImage art(kSkinWidth, kSkinHeight, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  QPainter p(&art);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  PaintSheet(p);
  PaintMapPlace(p);
  PaintPanel(p);
  PaintCompass(p, QPointF(757, 532), 14);
  PaintRoller(p, kTopRollerTop, kTopRollerBottom);
  PaintRoller(p, kBottomRollerTop, kBottomRollerBottom);
  PaintTitle(p);
  p.end();
  return HardenEdges(art, kEdgeTone, kCutAway).convertToFormat(QImage::Format_RGB32);
}

}  // namespace kestrava::assetgen
