#include "Icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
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

QImage DrawIcon(int size) {
  if (size < 16) throw std::runtime_error("icon: " + std::to_string(size) + " px is too small");
  // The drawing is laid out on a 32-unit grid; `k` turns units into this size's pixels.
  const double k = size / double(kIconSize);
  // Bands and dots are whole pixels wide at every size: a band thinner than a pixel is what
  // makes a scaled-down icon look blurred.
  auto pixels = [&](double units, int least) {
    return std::max(least, static_cast<int>(std::lround(units * k)));
  };
  QImage art(size, size, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  QPainter p(&art);
  // Up to 32 px a band is one or two pixels wide, and anti-aliasing would blend every pixel of
  // it with its neighbours: there the edges follow the pixel grid instead.
  p.setRenderHint(QPainter::Antialiasing, size > kIconSize);
  p.setPen(Qt::NoPen);
  const QPointF centre(size / 2.0, size / 2.0);
  const double outer = size / 2.0;
  const double gilt = outer - pixels(0.8, 1);
  const double r = gilt - pixels(1.6, 1);

  // A brown edge, a gilt ring, then the sea, as nested discs so no gap shows between them.
  p.setBrush(kRim);
  p.drawEllipse(centre, outer, outer);
  p.setBrush(QColor(214, 168, 70));
  p.drawEllipse(centre, gilt, gilt);
  QRadialGradient sea(QPointF(12, 11) * k, 19 * k);
  sea.setColorAt(0, QColor(40, 120, 160));
  sea.setColorAt(1, QColor(kSea.r, kSea.g, kSea.b));
  p.setBrush(sea);
  p.drawEllipse(centre, r, r);

  // Land: noise islands clipped to the globe, sampled once per pixel of this size so every
  // coastline is drawn at its own resolution, with finer octaves where there is room for them.
  QPainterPath globe;
  globe.addEllipse(centre, r, r);
  p.setClipPath(globe);
  const Noise land(931);
  const int octaves = 2 + std::max(0, static_cast<int>(std::lround(std::log2(k))));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The pixel's centre in units.
      const double ux = (x + 0.5) / k;
      const double uy = (y + 0.5) / k;
      // Three continents, roughened, one for each town below.
      double v = -1;
      for (const auto& [cx, cy, cr] :
           {std::tuple{11.0, 12.0, 7.5}, {22.5, 20.0, 6.5}, {12.5, 24.5, 5.0}})
        v = std::max(v, 1.0 - ((ux - cx) * (ux - cx) + (uy - cy) * (uy - cy)) / (cr * cr));
      v += 0.6 * land.Fractal(ux / 5.0, uy / 5.0, octaves);
      if (v > 0.1)
        p.fillRect(QRectF(x, y, 1, 1), QColor(kOpenLand.r, kOpenLand.g + 20, kOpenLand.b));
      if (v > 0.95)
        p.fillRect(QRectF(x, y, 1, 1),
                   QColor(kMountain.r + 40, kMountain.g + 40, kMountain.b + 40));
    }
  // A soft highlight on the sea and land, beneath the
  // towns so that they keep their exact colours.
  QRadialGradient gloss(QPointF(11, 9) * k, 9 * k);
  gloss.setColorAt(0, QColor(255, 255, 255, 90));
  gloss.setColorAt(1, QColor(255, 255, 255, 0));
  p.setBrush(gloss);
  p.drawEllipse(centre, r, r);
  // Three factions as dots with a dark edge, centred on a pixel, and the wanderer's pixel.
  const std::pair<QPointF, int> towns[] = {{{11.5, 12.5}, 0}, {{22.5, 20.5}, 7}, {{12.5, 24.5}, 4}};
  const double dot = std::max(1.5, 2.6 * k);
  const double edge = std::lround(0.6 * k);
  for (const auto& [at, f] : towns) {
    const QPointF on(std::floor(at.x() * k) + 0.5, std::floor(at.y() * k) + 0.5);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(on, dot + edge, dot + edge);
    const Rgb c = kFactions[f].colour;
    p.setBrush(QColor(c.r, c.g, c.b));
    p.drawEllipse(on, dot, dot);
  }
  p.setBrush(Qt::white);
  const double wanderer = pixels(2, 1);
  p.drawRect(QRectF(std::round(15 * k), std::round(9 * k), wanderer, wanderer));

  p.end();
  return art;
}

QImage DrawProgramIcon() {
  // Opaque or transparent only; half-covered edge pixels take the rim's tone.
  QImage icon = HardenEdges(DrawIcon(kIconSize), kRim, qRgba(0, 0, 0, 0));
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
