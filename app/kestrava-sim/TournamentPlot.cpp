/*
 * Paints the tournament chart: one row of equal height per faction, with a histogram of its final
 * counts, a line at its mean and two columns of shares to the right. All rows use one pixel scale,
 * fixed from the largest count before anything is drawn against it. The bars come from the tally's
 * kept censuses, the mean and shares from its running figures, so a tally that kept no counts
 * would show marks without bars. Later painting covers earlier, which sets the order: grid, bars,
 * mean lines, axes.
 */
#include "TournamentPlot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ChartStyle.h"
#include "DigitGrouping.h"
#include "JapaneseFont.h"
#include "Legend.h"
#include "Plot.h"
#include "PlotPage.h"

namespace kestrava::simcli {
namespace {

constexpr int kWidth = kPlotWidth;
constexpr int kHeight = kPlotHeight;
constexpr int kLeft = 250;    // captions to the left
constexpr int kRight = 1250;  // shares to the right
constexpr int kTop = 78;
constexpr int kBottom = kHeight - 70;
constexpr int kBins = 100;
// Fractional, so that the rows fill the space between top and bottom exactly.
constexpr double kRow = static_cast<double>(kBottom - kTop) / kFactionCount;

QString Caption(const Faction& f) {
  return QString("%1  %2")
      .arg(f.number, 2)
      .arg(QString::fromUtf8(f.caption.data(), static_cast<qsizetype>(f.caption.size())));
}

// whole must not be 0; the callers draw shares only when the tally has worlds.
QString Share(std::uint64_t part, std::uint64_t whole) {
  return QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) +
         " %";
}

void DrawCountAxis(QPainter& painter, std::int64_t top, const QString& family) {
  painter.setFont(FontOf(family, 14));
  const std::int64_t step = TickStep(static_cast<double>(top), 8);
  for (std::int64_t v = 0; v <= top; v += step) {
    // Needs top above 0. With top at 1000, a tick at 250 falls on x = 250 + 0.25 * 1000 = 500.
    const double x = kLeft + static_cast<double>(v) / static_cast<double>(top) * (kRight - kLeft);
    painter.setPen(QPen(kPlotGrid, 1));
    painter.drawLine(QPointF(x, kTop), QPointF(x, kBottom));
    painter.setPen(QPen(kPlotInk, 1));
    painter.drawLine(QPointF(x, kBottom), QPointF(x, kBottom + 6));
    painter.drawText(QRectF(x - 50, kBottom + 8, 100, 20), Qt::AlignCenter,
                     QString::fromStdString(GroupDigits(v)));
  }
  painter.setFont(FontOf(family, 16));
  painter.drawText(QRectF(kLeft, kBottom + 34, kRight - kLeft, 24), Qt::AlignCenter,
                   "pixels after the last generation, over the worlds");
}

}  // namespace

std::string TournamentPlotHeading(const std::string& map, const Tally& tally,
                                  const TournamentKind& kind) {
  std::string worlds = GroupDigits(static_cast<std::int64_t>(tally.Worlds())) + " worlds";
  // An empty tally's lowest and highest seeds are mere initial zeros, so they are not shown.
  if (tally.Worlds() > 0) {
    worlds += ", seeds " + std::to_string(tally.LowestSeed()) + " to " +
              std::to_string(tally.HighestSeed());
  }
  return "Tournament on " + map + "  ·  " + worlds + "  ·  " + GroupDigits(kind.generations) +
         " generations  ·  " + SwitchesHeading(kind.switches);
}

QImage DrawTournamentPlot(const Tally& tally, const TournamentKind& kind, const std::string& map) {
  QImage image = BlankChart();
  QPainter painter(&image);
  SmoothPainting(painter);
  const QString family = JapaneseFamily();
  DrawHeading(painter, family, 24, TournamentPlotHeading(map, tally, kind));
  // The two column heads use the same left edges and widths as the figures in the rows below;
  // change them together.
  painter.setFont(FontOf(family, 14));
  painter.drawText(QRectF(kRight + 20, kTop - 26, 160, 20), Qt::AlignRight | Qt::AlignVCenter,
                   "led (95 % interval)");
  painter.drawText(QRectF(kRight + 190, kTop - 26, kWidth - kRight - 210, 20),
                   Qt::AlignRight | Qt::AlignVCenter, "died out");

  // Starts at 1, so the scale has a length even with no worlds or with no pixels left in them.
  std::int32_t peak = 1;
  for (const Census& c : tally.FinalCounts())
    peak = std::max(peak, *std::max_element(c.begin(), c.end()));
  const std::int64_t step = TickStep(static_cast<double>(peak), 8);
  // Rounds the peak up to a whole number of steps: a peak of 1234 with a step of 200 gives 1433 /
  // 200 = 7 steps, so 1400. The sum is 64-bit and cannot overflow for a peak near the 32-bit
  // limit.
  const std::int64_t top = (peak + step - 1) / step * step;
  DrawCountAxis(painter, top, family);

  for (const Faction& f : kFactions) {
    const auto k = static_cast<std::size_t>(f.number - 1);
    const double rowTop = kTop + k * kRow;
    const double baseline = rowTop + kRow - 3;
    const Tally::Faction stats = tally.Of(f.number);

    painter.setPen(kPlotInk);
    painter.setFont(FontOf(family, 16));
    painter.drawText(QRectF(16, rowTop, kLeft - 28, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                     Caption(f));
    painter.setPen(QPen(kPlotGrid, 1));
    painter.drawLine(QPointF(kLeft, baseline), QPointF(kRight, baseline));

    std::vector<std::uint64_t> bins(kBins, 0);
    for (const Census& c : tally.FinalCounts()) {
      // A count of 500 on a scale to 1400 gives 35.7 and lands in bin 35. A count equal to top
      // gives 100, one past the end, so the line below puts it in the last bin.
      const auto bin = static_cast<std::size_t>(static_cast<double>(c[k]) / top * kBins);
      ++bins[std::min<std::size_t>(bin, kBins - 1)];
    }
    // Each row is scaled to its own tallest bin, so bar heights compare within a faction's row but
    // not between rows.
    const std::uint64_t tallest =
        std::max<std::uint64_t>(*std::max_element(bins.begin(), bins.end()), 1);
    const double binWidth = static_cast<double>(kRight - kLeft) / kBins;
    const QColor fill = ColourOf(f.colour);
    for (int b = 0; b < kBins; ++b) {
      if (bins[b] == 0) continue;
      // The 6 held back, with the baseline 3 above the row's end, leave a gap of 3 above the
      // tallest bar.
      const double height = (kRow - 6) * static_cast<double>(bins[b]) / tallest;
      const QRectF bar(kLeft + b * binWidth, baseline - height, binWidth, height);
      painter.fillRect(bar, fill);
      if (IsLight(f.colour)) {
        painter.setPen(QPen(kPlotEdge, 1));
        painter.drawRect(bar);
      }
    }
    // Without worlds the shares would divide by 0.
    if (tally.Worlds() > 0) {
      // Same scale as the axis: a mean of 700 with top at 1400 falls on x = 750. Drawn after the
      // bars, so it stays visible across them.
      const double x = kLeft + stats.mean / static_cast<double>(top) * (kRight - kLeft);
      painter.setPen(QPen(kPlotInk, 2));
      painter.drawLine(QPointF(x, rowTop + 2), QPointF(x, baseline + 2));

      // The interval comes as fractions, hence the factor of 100: 3 led of 10 reads "30.0 %
      // (10.8-60.3)".
      const Interval interval = WilsonInterval(stats.led, tally.Worlds());
      painter.setFont(FontOf(family, 15));
      painter.drawText(QRectF(kRight + 20, rowTop, 160, kRow), Qt::AlignRight | Qt::AlignVCenter,
                       QString("%1 (%2-%3)")
                           .arg(Share(stats.led, tally.Worlds()))
                           .arg(100 * interval.low, 0, 'f', 1)
                           .arg(100 * interval.high, 0, 'f', 1));
      painter.drawText(QRectF(kRight + 190, rowTop, kWidth - kRight - 210, kRow),
                       Qt::AlignRight | Qt::AlignVCenter, Share(stats.diedOut, tally.Worlds()));
    }
  }
  if (tally.Worlds() == 0) {
    painter.setFont(FontOf(family, 18));
    painter.drawText(QRectF(kLeft, kTop, kRight - kLeft, kBottom - kTop), Qt::AlignCenter,
                     "no world finished");
  }
  // The axes come last, so no bar covers them.
  painter.setPen(QPen(kPlotInk, 1.5));
  painter.drawLine(QPointF(kLeft, kTop), QPointF(kLeft, kBottom));
  painter.drawLine(QPointF(kLeft, kBottom), QPointF(kRight, kBottom));
  return image;
}

}  // namespace kestrava::simcli
