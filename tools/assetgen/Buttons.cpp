/*
 * Paints one button in layers, back to front: parchment ground, raised plate, gem, then the word
 * in the gothic font. Only the gem's colour and the word vary between buttons. The stone's
 * coordinates are fixed pixels, so changing the size constants moves the plate but not the gem.
 */
#include "Buttons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Parchment.h"

namespace kestrava::assetgen {

QImage DrawButton(const ButtonPicture& button) {
  QImage image(kButtonWidth, kButtonHeight, QImage::Format_RGB32);
  image.fill(kParchment);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Keeps every later layer within columns 0 to 49, however long the word is.
  p.setClipRect(0, 0, kButtonDrawnWidth, kButtonHeight);

  // The plate: lighter at the top, an ink rim, so it reads as something to press.
  QLinearGradient plate(0, 0, 0, kButtonHeight);
  plate.setColorAt(0, QColor(246, 236, 204));
  plate.setColorAt(1, QColor(206, 184, 130));
  p.setPen(QPen(QColor(120, 86, 44), 1));
  p.setBrush(plate);
  // Half-pixel offsets centre the 1-pixel pen on whole pixels, so the rim stays crisp: its sides
  // fall on columns 0 and 48.
  p.drawRoundedRect(QRectF(0.5, 0.5, kButtonDrawnWidth - 2, kButtonHeight - 1), 3, 3);

  // The gem: a cut stone with a bright facet and a dark rim.
  const QColor gem = QColor::fromRgb(button.gem);
  const QPointF centre(8.5, 8);
  // The highlight lies up and left of the stone's centre, on the same side as the facet.
  QRadialGradient shine(QPointF(7, 6), 6.5);
  shine.setColorAt(0, gem.lighter(190));
  shine.setColorAt(0.45, gem);
  shine.setColorAt(1, gem.darker(220));
  p.setPen(QPen(gem.darker(300), 0.8));
  p.setBrush(shine);
  const QPolygonF stone({QPointF(centre.x(), 2), QPointF(centre.x() + 5.5, 5.5),
                         QPointF(centre.x() + 5.5, 10.5), QPointF(centre.x(), 14),
                         QPointF(centre.x() - 5.5, 10.5), QPointF(centre.x() - 5.5, 5.5)});
  p.drawPolygon(stone);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawPolygon(QPolygonF(
      {QPointF(centre.x() - 3.5, 5.8), QPointF(centre.x(), 3.8), QPointF(centre.x() - 0.5, 7.5)}));

  p.setFont(GothicFont(12));
  p.setPen(kInk);
  p.drawText(QRectF(17, 0, kButtonDrawnWidth - 18, kButtonHeight), Qt::AlignVCenter | Qt::AlignLeft,
             QString::fromUtf8(button.word));
  p.end();
  return image;
}

}  // namespace kestrava::assetgen
