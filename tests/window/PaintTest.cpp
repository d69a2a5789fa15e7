// Brushes, their footprints and the lines a stroke draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Brush.h"
#include "Legend.h"
#include "MapFixture.h"
#include "Stroke.h"

namespace kestrava {
namespace {

using testing::MapFrom;
using testing::TextOf;

// The order of the table matters: 20 faction brushes come first, so the five grounds start at
// index kFactionCount and the wanderer is last, at 24. The stroke tests below pick sea and the
// wanderer by those positions.
TEST(Brushes, EveryFactionThenTheGroundsEachWithTheLegendsColour) {
  ASSERT_EQ(kBrushes.size(), 25u);
  // Faction numbers count from 1 while kFactions counts from 0, hence k - 1.
  for (int k = 1; k <= kFactionCount; ++k) {
    EXPECT_EQ(FactionOf(FactionBrush(k).colour), k);
    EXPECT_EQ(FactionBrush(k).label, kFactions[k - 1].caption);
  }
  const std::pair<ColourClass, std::string_view> grounds[] = {{ColourClass::OpenLand, "Land"},
                                                              {ColourClass::Sea, "Sea"},
                                                              {ColourClass::Mountain, "Mountain"},
                                                              {ColourClass::Route, "Route"},
                                                              {ColourClass::Wanderer, "Wanderer"}};
  for (std::size_t i = 0; i < std::size(grounds); ++i) {
    const Brush& b = kBrushes[kFactionCount + i];
    EXPECT_EQ(ClassOf(b.colour), grounds[i].first) << b.label;
    EXPECT_EQ(b.label, grounds[i].second);
    EXPECT_EQ(b.onePixel, grounds[i].first == ColourClass::Wanderer) << b.label;
  }
}

TEST(BrushSizes, StepThroughTheOfferedSizesAndHoldAtTheEnds) {
  const struct {
    int size, step, expected;
  } cases[] = {{1, 1, 3},   {3, 1, 7},  {7, 1, 15}, {15, 1, 15},
               {15, -1, 7}, {7, -1, 3}, {3, -1, 1}, {1, -1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(SteppedBrushSize(c.size, c.step), c.expected) << c.size << " " << c.step;
  }
  // 5 lies between two offered sizes and 2 is below 3; neither is moved to a neighbour, both
  // throw.
  EXPECT_THROW(SteppedBrushSize(5, 1), std::invalid_argument);
  EXPECT_THROW(Footprint(2), std::invalid_argument);
}

// The footprint drawn on a map of its own size, centred.
std::vector<std::string> Drawn(int size) {
  std::vector<std::string> rows(size, std::string(size, '.'));
  // Offsets are relative to the centre, so adding size / 2 shifts them to 0..size - 1: for size 7,
  // dy -3 lands in row 0. An offset beyond that range would index outside the rows.
  for (const Offset& o : Footprint(size)) rows[o.dy + size / 2][o.dx + size / 2] = '#';
  return rows;
}

TEST(Footprints, AreDiscsAsWideAsTheirSize) {
  EXPECT_EQ(Drawn(1), (std::vector<std::string>{"#"}));
  EXPECT_EQ(Drawn(3), (std::vector<std::string>{"###", "###", "###"}));
  // In the top row dy is -3: dx 1 has a squared distance of 10 and is in, dx 2 has 13 and is out,
  // which leaves three pixels.
  EXPECT_EQ(Drawn(7), (std::vector<std::string>{"..###..", ".#####.", "#######", "#######",
                                                "#######", ".#####.", "..###.."}));
  const std::vector<std::string> big = Drawn(15);
  EXPECT_EQ(big[7], std::string(15, '#'));  // the middle row and column are whole
  for (const std::string& row : big) EXPECT_EQ(row[7], '#');
  EXPECT_EQ(big[0], ".....#####.....");
  for (int size : kBrushSizes) {
    const auto fp = Footprint(size);
    std::set<std::pair<int, int>> seen;
    // The set must be complete before the next loop looks up partners, since an offset's partner
    // may come later in the footprint. A failed insert means an offset listed twice.
    for (const Offset& o : fp) EXPECT_TRUE(seen.insert({o.dx, o.dy}).second);
    // A left-right mirror and a swap of the axes together generate all eight turns and flips of a
    // square, so these two lookups are enough for full symmetry.
    for (const Offset& o : fp) EXPECT_TRUE(seen.count({-o.dx, o.dy}) && seen.count({o.dy, o.dx}));
  }
}

TEST(Lines, JoinTheirEndsWithoutGapsInEveryDirection) {
  const std::pair<MapPoint, MapPoint> cases[] = {
      {{5, 5}, {5, 5}},   {{0, 0}, {10, 3}},  {{10, 3}, {0, 0}},   {{0, 0}, {3, 10}},
      {{3, 10}, {0, 0}},  {{0, 10}, {10, 0}}, {{-4, 7}, {9, -20}}, {{0, 0}, {639, 511}},
      {{20, 4}, {-3, 4}}, {{7, 1}, {7, 30}}};
  for (const auto& [a, b] : cases) {
    std::vector<MapPoint> points;
    ForEachLinePoint(a, b, [&](MapPoint p) { points.push_back(p); });
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), a);
    EXPECT_EQ(points.back(), b);
    // From (0, 0) to (10, 3) this is max(10, 3) + 1 = 11 points; from (5, 5) to itself it is 1.
    // With the step limit below, each step has to advance one pixel along the longer axis, so no
    // point repeats.
    EXPECT_EQ(points.size(),
              static_cast<std::size_t>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1));
    for (std::size_t i = 1; i < points.size(); ++i) {
      EXPECT_LE(std::abs(points[i].x - points[i - 1].x), 1);
      EXPECT_LE(std::abs(points[i].y - points[i - 1].y), 1);
    }
  }
}

// What a stroke's pending writes paint on `map`, drawn as text.
std::vector<std::string> Painted(Raster map, Stroke& stroke) {
  std::set<std::pair<int, int>> seen;
  // The writes go to a by-value copy, so the caller's raster stays unpainted, and a second call
  // shows only the pixels that became pending since the first.
  for (const PixelWrite& w : stroke.TakePending()) {
    EXPECT_TRUE(seen.insert({w.x, w.y}).second) << "covered twice: " << w.x << ", " << w.y;
    map.SetPixel(w.x, w.y, w.colour);
  }
  return TextOf(map);
}

TEST(Strokes, AFastDragPaintsAJoinedLineClippedToTheMap) {
  const Raster map = MapFrom({"SSSSSSSSSS", "SSSSSSSSSS", "SSSSSSSSSS", "SSSSSSSSSS"});
  Stroke stroke(FactionBrush(1), 1, map.Width(), map.Height());
  stroke.MoveTo({-5, 0});  // pressed off the map: nothing there to paint
  // The row is 3 * (x + 5) / 14, rounded: 1.29 at x = 1 gives row 1, 1.5 at x = 2 gives row 2. Row
  // 0 stays sea because the line has left it while x is still negative.
  stroke.MoveTo({9, 3});   // one event for the whole way across
  stroke.MoveTo({0, 3});   // and back along the bottom row: each pixel once
  EXPECT_EQ(Painted(map, stroke),
            (std::vector<std::string>{"SSSSSSSSSS", "aaSSSSSSSS", "SSaaaaaSSS", "aaaaaaaaaa"}));
}

TEST(Strokes, StampTheFootprintAlongTheLine) {
  const Raster map = MapFrom({"OOOOOOOOOO", "OOOOOOOOOO", "OOOOOOOOOO", "OOOOOOOOOO"});
  Stroke stroke(kBrushes[kFactionCount + 1], 3, map.Width(), map.Height());  // sea
  stroke.MoveTo({1, 1});
  stroke.MoveTo({6, 1});
  EXPECT_EQ(Painted(map, stroke),
            (std::vector<std::string>{"SSSSSSSSOO", "SSSSSSSSOO", "SSSSSSSSOO", "OOOOOOOOOO"}));
  // The line passes (7, 2) and (8, 2), whose stamps reach rows 1 to 3. Row 3 is new from x = 6,
  // but rows 1 and 2 only from x = 8, as x up to 7 was taken before.
  stroke.MoveTo({9, 3});  // the new pixels only
  EXPECT_EQ(Painted(map, stroke),
            (std::vector<std::string>{"OOOOOOOOOO", "OOOOOOOOSS", "OOOOOOOOSS", "OOOOOOSSSS"}));
}

// Stamped by leading edges, a stroke covers exactly the union of whole footprints at every point
// of its lines, for every size and any direction, near the map's edges too.
TEST(Strokes, CoverTheWholeFootprintAtEveryPointOfTheirLines) {
  // The first drag ends at x = -4, yet at size 15 the footprint reaches 7 pixels further, to x =
  // 3. Clipping therefore has to be done per pixel, not by dropping centres off the map.
  const int width = 40;
  const int height = 30;
  const std::vector<std::vector<MapPoint>> drags = {{{3, 3}, {36, 5}, {20, 27}, {-4, 12}},
                                                    {{39, 0}, {0, 29}},
                                                    {{10, 10}, {11, 25}, {30, 26}},
                                                    {{5, 25}, {5, 2}, {33, 2}, {33, 27}, {6, 27}}};
  for (int size : kBrushSizes) {
    for (const auto& drag : drags) {
      Stroke stroke(FactionBrush(2), size, width, height);
      for (const MapPoint& p : drag) stroke.MoveTo(p);
      std::set<std::pair<int, int>> covered;
      for (const PixelWrite& w : stroke.TakePending()) covered.insert({w.x, w.y});
      std::set<std::pair<int, int>> expected;
      const auto stamp = [&](MapPoint p) {
        for (const Offset& o : Footprint(size)) {
          const int x = p.x + o.dx;
          const int y = p.y + o.dy;
          if (x >= 0 && y >= 0 && x < width && y < height) expected.insert({x, y});
        }
      };
      // The press is stamped by itself and the lines follow from the second point on; corners
      // shared by two lines are stamped twice, which the set absorbs.
      stamp(drag.front());
      for (std::size_t i = 1; i < drag.size(); ++i) ForEachLinePoint(drag[i - 1], drag[i], stamp);
      EXPECT_EQ(covered, expected) << "size " << size;
    }
  }
}

TEST(Strokes, TheWandererIsOnePixelWhereverTheDragGoes) {
  const Raster map = MapFrom({"OOOO", "OOOO", "OOOO"});
  // Size 15 is asked for, but the brush's onePixel wins: the press paints (1, 1) and the move to
  // (3, 2) adds nothing.
  Stroke stroke(kBrushes.back(), 15, map.Width(), map.Height());
  stroke.MoveTo({1, 1});
  stroke.MoveTo({3, 2});
  EXPECT_EQ(Painted(map, stroke), (std::vector<std::string>{"OOOO", "OWOO", "OOOO"}));
}

}  // namespace
}  // namespace kestrava
