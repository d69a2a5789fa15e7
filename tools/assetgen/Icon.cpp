#include "Icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

#include "Edges.h"
#include "Legend.h"
#include "Noise.h"

namespace kestrava::assetgen {
namespace {

constexpr int kPaletteSize = 256;
const QColor kRim(92, 60, 26);

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Median cut: splits the colour box with the widest channel at its median until `count`
// boxes remain, then gives every pixel its box's mean colour.
void Quantise(QImage& image, int count) {
  std::vector<QRgb*> pixels;
  for (int y = 0; y < image.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) == 255) pixels.push_back(row + x);
  }
  using Box = std::vector<QRgb*>;
  std::vector<Box> boxes{pixels};
  auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
  auto widest = [&](const Box& b, int& which) {
    int best = -1;
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (QRgb* p : b) lo = std::min(lo, channel(*p, k)), hi = std::max(hi, channel(*p, k));
      if (hi - lo > best) best = hi - lo, which = k;
    }
    return best;
  };
  while (static_cast<int>(boxes.size()) < count) {
    int pick = -1, pickRange = 0, pickChannel = 0;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
      int which = 0;
      const int range = widest(boxes[i], which);
      if (range > pickRange) pick = i, pickRange = range, pickChannel = which;
    }
    if (pick < 0) break;  // every box holds a single colour
    Box& b = boxes[pick];
    std::stable_sort(b.begin(), b.end(), [&](QRgb* l, QRgb* r) {
      return channel(*l, pickChannel) < channel(*r, pickChannel);
    });
    Box upper(b.begin() + b.size() / 2, b.end());
    b.resize(b.size() / 2);
    boxes.push_back(std::move(upper));
  }
  for (const Box& b : boxes) {
    if (b.empty()) continue;
    long r = 0, g = 0, bl = 0;
    for (QRgb* p : b) r += qRed(*p), g += qGreen(*p), bl += qBlue(*p);
    const long n = static_cast<long>(b.size());
    const QRgb mean =
        qRgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(bl / n));
    for (QRgb* p : b) *p = mean;
  }
}

}  // namespace

QImage DrawIcon() {
  QImage art(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  QPainter p(&art);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(16, 16);
  const double r = 14.5;

  QRadialGradient sea(QPointF(12, 11), 19);
  sea.setColorAt(0, QColor(40, 120, 160));
  sea.setColorAt(1, QColor(kSea.r, kSea.g, kSea.b));
  p.setPen(Qt::NoPen);
  p.setBrush(sea);
  p.drawEllipse(centre, r, r);

  // Land: noise islands clipped to the globe.
  QPainterPath globe;
  globe.addEllipse(centre, r - 0.5, r - 0.5);
  p.setClipPath(globe);
  const Noise land(931);
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      // Three continents, roughened, one for each town below.
      double v = -1;
      for (const auto& [cx, cy, r] :
           {std::tuple{10.5, 11.5, 7.5}, {22.0, 19.5, 6.5}, {12.0, 24.0, 5.0}})
        v = std::max(v, 1.0 - ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r));
      v += 0.6 * land.Fractal(x / 5.0, y / 5.0, 2);
      if (v > 0.1)
        p.fillRect(QRectF(x, y, 1, 1), QColor(kOpenLand.r, kOpenLand.g + 20, kOpenLand.b));
      if (v > 0.95)
        p.fillRect(QRectF(x, y, 1, 1),
                   QColor(kMountain.r + 40, kMountain.g + 40, kMountain.b + 40));
    }
  // Three factions and the wanderer.
  const std::pair<QPointF, int> towns[] = {{{11, 12}, 0}, {{22, 20}, 7}, {{12, 24}, 4}};
  for (const auto& [at, f] : towns) {
    const Rgb c = kFactions[f].colour;
    p.setBrush(QColor(c.r, c.g, c.b));
    p.setPen(QPen(QColor(20, 20, 20), 0.6));
    p.drawEllipse(at, 2.6, 2.6);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(15, 9, 2, 2));
  p.setClipping(false);

  // Highlight and a gilt rim.
  QRadialGradient gloss(QPointF(11, 9), 9);
  gloss.setColorAt(0, QColor(255, 255, 255, 90));
  gloss.setColorAt(1, QColor(255, 255, 255, 0));
  p.setBrush(gloss);
  p.drawEllipse(centre, r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(214, 168, 70), 1.6));
  p.drawEllipse(centre, r - 0.3, r - 0.3);
  p.setPen(QPen(kRim, 0.8));
  p.drawEllipse(centre, r + 0.6, r + 0.6);
  p.end();

  // Opaque or transparent only; half-covered edge pixels take the rim's tone.
  QImage icon = HardenEdges(art, kRim, qRgba(0, 0, 0, 0));
  Quantise(icon, kPaletteSize - 1);
  return icon;
}

std::vector<std::uint8_t> IconFileBytes(const QImage& icon) {
  if (icon.width() != kIconSize || icon.height() != kIconSize)
    throw std::runtime_error("icon: picture is not 32 x 32");
  // Index 0 stays black for the transparent pixels, which the mask hides.
  std::vector<QRgb> palette{qRgb(0, 0, 0)};
  std::map<QRgb, std::uint8_t> index;
  std::vector<std::uint8_t> indices(kIconSize * kIconSize, 0);
  std::vector<bool> hidden(kIconSize * kIconSize, false);
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const QRgb c = icon.pixel(x, y);
      if (qAlpha(c) < 128) {
        hidden[y * kIconSize + x] = true;
        continue;
      }
      const QRgb opaque = c | 0xFF000000u;
      auto it = index.find(opaque);
      if (it == index.end()) {
        if (palette.size() == kPaletteSize) throw std::runtime_error("icon: more than 255 colours");
        it = index.emplace(opaque, static_cast<std::uint8_t>(palette.size())).first;
        palette.push_back(opaque);
      }
      indices[y * kIconSize + x] = it->second;
    }

  constexpr std::uint32_t kMaskRowBytes = 4;  // 32 bits, already a whole word
  constexpr std::uint32_t kInfoSize = 40;
  const std::uint32_t imageBytes = kIconSize * kIconSize + kIconSize * kMaskRowBytes;
  const std::uint32_t entryBytes = kInfoSize + kPaletteSize * 4 + imageBytes;
  constexpr std::uint32_t kDirectoryBytes = 6 + 16;

  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 1);  // one picture
  out.push_back(kIconSize);
  out.push_back(kIconSize);
  out.push_back(0);  // 256 colours
  out.push_back(0);
  Put16(out, 1);  // planes
  Put16(out, 8);  // bits per pixel
  Put32(out, entryBytes);
  Put32(out, kDirectoryBytes);

  Put32(out, kInfoSize);
  Put32(out, kIconSize);
  Put32(out, 2 * kIconSize);  // colour rows and mask rows
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // uncompressed
  Put32(out, imageBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, kPaletteSize);
  Put32(out, 0);
  for (int i = 0; i < kPaletteSize; ++i) {
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[i] : qRgb(0, 0, 0);
    out.push_back(static_cast<std::uint8_t>(qBlue(c)));
    out.push_back(static_cast<std::uint8_t>(qGreen(c)));
    out.push_back(static_cast<std::uint8_t>(qRed(c)));
    out.push_back(0);
  }
  for (int y = kIconSize - 1; y >= 0; --y)
    for (int x = 0; x < kIconSize; ++x) out.push_back(indices[y * kIconSize + x]);
  for (int y = kIconSize - 1; y >= 0; --y) {
    std::uint32_t bits = 0;
    for (int x = 0; x < kIconSize; ++x)
      if (hidden[y * kIconSize + x]) bits |= 1u << (31 - x);
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return out;
}

}  // namespace kestrava::assetgen
