#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "WindowGeometry.h"

namespace kestrava {

// Where the world shown stands in its history: a thin bar, the first generation at the top and
// the history's end at the bottom, inked down to a knob at the generation shown. A press or a
// drag asks for the generation under the pointer.
class TimelineBar : public QWidget {
  Q_OBJECT

 public:
  explicit TimelineBar(QWidget* parent);

  void Show(std::int64_t start, std::int64_t end, std::int64_t shown);
  // The generation at a height of the bar, its ends included.
  std::int64_t GenerationAt(int y) const;

 signals:
  // While the button is down and once more, `released`, when it comes up.
  void Asked(std::int64_t generation, bool released);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int KnobTop(std::int64_t generation) const;

  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
  std::int64_t shown_ = 0;
  std::optional<std::int64_t> dragged_;  // under the pointer while the button is down
};

}  // namespace kestrava
