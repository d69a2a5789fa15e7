#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <cstdint>

#include "Colour.h"

namespace kestrava {

// What the charts of both programs share: ink, fonts, faction colours and tick steps.
inline const QColor kPlotInk(40, 40, 40);
inline const QColor kPlotGrid(226, 226, 226);
inline const QColor kPlotEdge(30, 30, 30);

QFont FontOf(const QString& family, int pixels, bool bold = false);

// Light colours get a dark edge so they read on the white chart.
bool IsLight(Rgb c);
QColor ColourOf(Rgb c);

// A tick step of 1, 2 or 5 times a power of ten, giving about `wanted` ticks over `range`.
std::int64_t TickStep(double range, int wanted);

// Lines and text smoothed.
void SmoothPainting(QPainter& painter);

// A line in a faction's colour, edged when the colour is light.
void DrawStroke(QPainter& painter, const QPolygonF& line, Rgb colour, double width);

}  // namespace kestrava
