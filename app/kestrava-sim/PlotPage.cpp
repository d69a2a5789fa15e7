/*
 * Sets up the page: a 32-bit image without alpha, and a bold heading centred vertically between y
 * = 14 and y = 48.
 */
#include "PlotPage.h"

#include "ChartStyle.h"
#include "PlotTitle.h"

namespace kestrava::simcli {

QImage BlankChart() {
  QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
  // A new QImage's pixels are uninitialised until filled.
  image.fill(Qt::white);
  return image;
}

void DrawHeading(QPainter& painter, const QString& family, double left, const std::string& text) {
  painter.setPen(kPlotInk);
  painter.setFont(FontOf(family, 21, true));
  painter.drawText(QRectF(left, 14, kPlotWidth - left - 16, 34), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(text));
}

}  // namespace kestrava::simcli
