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

// How much of its colour a faded line keeps, and a colour so faded over the white chart.
inline constexpr double kFadedShare = 0.25;
QColor FadedColour(const QColor& c);

// A line in a faction's colour, edged when the colour is light; `faded`, in faded colours.
void DrawStroke(QPainter& painter, const QPolygonF& line, Rgb colour, double width,
                bool faded = false);
// The same two pixels wide, drawn as two thin unsmoothed lines a pixel apart: thin lines take
// the painter's quick path, some forty times quicker for a long line than a wide pen's
// outline, for a chart drawn every frame.
void DrawThinStroke(QPainter& painter, const QPolygonF& line, Rgb colour, bool faded = false);

}  // namespace kestrava
