#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <string>

namespace kestrava::simcli {

// A white picture of the simulator's charts' size.
QImage BlankChart();

// The chart's one-line heading along its top edge, from `left`.
void DrawHeading(QPainter& painter, const QString& family, double left, const std::string& text);

}  // namespace kestrava::simcli
