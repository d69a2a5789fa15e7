/*
 * Decides each pixel on its own from its alpha: either cut to `outside` or made opaque over the
 * edge tone.
 */
#include "Edges.h"

#include <algorithm>

namespace kestrava::assetgen {

QImage HardenEdges(const QImage& art, QColor edgeTone, QRgb outside) {
  const QImage in = art.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(in.size(), QImage::Format_ARGB32);
  for (int y = 0; y < in.height(); ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < in.width(); ++x) {
      const int a = qAlpha(from[x]);
      if (a < 128) {
        to[x] = outside;
        continue;
      }
      // Premultiplied: colour = stored + (1 - coverage) * edge tone.
      auto blend = [&](int stored, int tone) {
        // With a = 200, stored 100 and tone 150 this gives 100 + 55 * 150 / 255 = 132.
        return std::min(255, stored + (255 - a) * tone / 255);
      };
      QRgb c = qRgb(blend(qRed(from[x]), edgeTone.red()), blend(qGreen(from[x]), edgeTone.green()),
                    blend(qBlue(from[x]), edgeTone.blue()));
      // Keeps a blended colour from passing for a cut pixel; this relies on the edge tone itself
      // differing from `outside`.
      if (c == outside) c = edgeTone.rgb();
      to[x] = c;
    }
  }
  return out;
}

}  // namespace kestrava::assetgen
