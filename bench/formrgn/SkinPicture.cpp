#include "SkinPicture.h"

#include <QPainter>
#include <QPainterPath>

QImage GeneratedSkin() {
  QImage skin(870, 580, QImage::Format_RGB32);
  skin.fill(QColor(255, 0, 255));
  QPainter painter(&skin);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor parchment(230, 214, 165);
  // The sheet, with a wavy torn right edge.
  QPainterPath sheet;
  sheet.addRoundedRect(QRectF(20, 24, 800, 532), 18, 18);
  painter.fillPath(sheet, parchment);
  for (int y = 40; y < 540; y += 9)
    painter.fillRect(QRect(820, y, 12 + (y * 7) % 19, 5), parchment);
  // Two rollers, wider than the sheet, with knobs apart from the body.
  painter.setBrush(QColor(140, 90, 40));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRect(4, 0, 830, 28), 12, 12);
  painter.drawRoundedRect(QRect(4, 552, 830, 28), 12, 12);
  painter.drawEllipse(QRect(842, 2, 24, 24));
  painter.drawEllipse(QRect(842, 554, 24, 24));
  painter.end();
  // A few near-magenta pixels along the outline, as a painted skin has.
  for (int i = 0; i < 19; ++i) skin.setPixel(21, 60 + 25 * i, qRgb(254, 6, 254));
  return skin;
}
