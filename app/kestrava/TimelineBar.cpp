/*
 * Converts between generations and heights on the bar, both to draw the knob and to read the
 * pointer. Show supplies the history's range and the generation shown. During a left-button drag
 * `dragged_` overrides that generation, and Asked reports each change, then the release.
 */
#include "TimelineBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kestrava {
namespace {

constexpr int kKnobHeight = 5;
const QColor kInk(74, 48, 24);  // the map frame's brown, as the status line's
const QColor kFaintInk(74, 48, 24, 70);

}  // namespace

TimelineBar::TimelineBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("timeline"));
  setGeometry(kTimelineArea);
  setCursor(Qt::SizeVerCursor);
}

void TimelineBar::Show(std::int64_t start, std::int64_t end, std::int64_t shown) {
  if (start == start_ && end == end_ && shown == shown_) return;
  start_ = start;
  end_ = end;
  shown_ = shown;
  update();
}

// A history of no generations has the world at its end.
int TimelineBar::KnobTop(std::int64_t generation) const {
  const int travel = height() - kKnobHeight;
  if (end_ <= start_) return travel;
  const double share = double(generation - start_) / double(end_ - start_);
  // With a travel of 100 and a history from 0 to 200, generation 50 gives 25.5, cut to 25.
  return std::clamp(static_cast<int>(share * travel + 0.5), 0, travel);
}

std::int64_t TimelineBar::GenerationAt(int y) const {
  const int travel = height() - kKnobHeight;
  // Half the knob is taken off so that its middle sits under the pointer: in the same history y =
  // 27 gives 25, a share of 0.25 and generation 50.
  const double share = std::clamp(double(y - kKnobHeight / 2) / travel, 0.0, 1.0);
  return start_ + static_cast<std::int64_t>(share * double(end_ - start_) + 0.5);
}

void TimelineBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int knob = KnobTop(dragged_.value_or(shown_));
  const int middle = width() / 2;
  painter.fillRect(QRect(middle, 0, 1, height()), kFaintInk);
  painter.fillRect(QRect(middle - 1, 0, 3, knob), kInk);
  painter.fillRect(QRect(0, knob, width(), kKnobHeight), kInk);
}

void TimelineBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragged_ = GenerationAt(event->position().toPoint().y());
  update();
  emit Asked(*dragged_, false);
}

void TimelineBar::mouseMoveEvent(QMouseEvent* event) {
  if (!dragged_) return;
  const std::int64_t g = GenerationAt(event->position().toPoint().y());
  // Several pixels can mean one generation in a short history; it is asked for once.
  if (g == *dragged_) return;
  dragged_ = g;
  update();
  emit Asked(g, false);
}

void TimelineBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragged_) return;
  // Copied before the reset, after which the knob goes back to `shown_`.
  const std::int64_t g = *dragged_;
  dragged_.reset();
  update();
  emit Asked(g, true);
}

}  // namespace kestrava
