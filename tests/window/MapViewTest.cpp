// The map view's zoom and pan, mapping the map area's pixels to map pixels.
#include <gtest/gtest.h>

#include "MapView.h"

namespace kestrava {
namespace {

TEST(MapView, WholeMapIsOnePixelEachAndFindsThePixelUnderThePointer) {
  const MapView view(640, 512, 640, 512);
  EXPECT_EQ(view.Zoom(), 1);
  EXPECT_EQ(view.MapAt({0, 0}), (MapPoint{0, 0}));
  EXPECT_EQ(view.MapAt({639, 511}), (MapPoint{639, 511}));
  EXPECT_EQ(view.MapAt({-1, -3}), (MapPoint{-1, -3}));
  EXPECT_EQ(view.ShownWidth(), 640);
}

TEST(MapView, WheelZoomKeepsThePixelUnderThePointerWhereTheEdgesAllow) {
  const ViewPoint pointers[] = {{320, 256}, {100, 400}, {5, 7}, {639, 511}, {333, 17}};
  for (const ViewPoint p : pointers) {
    MapView view(640, 512, 640, 512);
    for (int zoom : {2, 4, 8}) {
      const MapPoint under = view.MapAt(p);
      ASSERT_TRUE(view.ZoomAround(p, +1));
      EXPECT_EQ(view.Zoom(), zoom);
      // Near an edge the view stops at the map's edge and the pixel moves toward it.
      const bool nearEdge = p.x < 8 || p.y < 8 || p.x > 631 || p.y > 503;
      if (!nearEdge) {
        EXPECT_EQ(view.MapAt(p), under) << p.x << ", " << p.y << " at " << zoom;
      }
      EXPECT_GE(view.Scroll().x, 0);
      EXPECT_LE(view.Scroll().x, 640 * zoom - 640);
      EXPECT_LE(view.Scroll().y, 512 * zoom - 512);
    }
    EXPECT_FALSE(view.ZoomAround(p, +1));  // 8x is the largest
    EXPECT_EQ(view.Zoom(), 8);
    for (int zoom : {4, 2, 1}) {
      ASSERT_TRUE(view.ZoomAround(p, -1));
      EXPECT_EQ(view.Zoom(), zoom);
    }
    EXPECT_FALSE(view.ZoomAround(p, -1));
    EXPECT_EQ(view.Scroll().x, 0);  // the whole map again at 1x
    EXPECT_EQ(view.Scroll().y, 0);
  }
}

TEST(MapView, EachMapPixelIsAZoomSizedSquare) {
  MapView view(640, 512, 640, 512);
  view.ZoomAround({320, 256}, +1);
  view.ZoomAround({320, 256}, +1);
  ASSERT_EQ(view.Zoom(), 4);
  const MapPoint first = view.MapAt({0, 0});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(view.MapAt({x, y}), (MapPoint{first.x + x / 4, first.y + y / 4}));
  EXPECT_EQ(view.MapAt({320, 256}), (MapPoint{320, 256}));
}

TEST(MapView, PanFollowsTheDragAndStopsAtTheMapsEdges) {
  MapView view(640, 512, 640, 512);
  view.Pan({-50, -50});  // at 1x the whole map shows: nothing to pan
  EXPECT_EQ(view.MapAt({0, 0}), (MapPoint{0, 0}));
  view.ZoomAround({0, 0}, +1);
  view.Pan({-10, -6});  // dragged left and up: the map moves with the pointer
  EXPECT_EQ(view.MapAt({0, 0}), (MapPoint{5, 3}));
  view.Pan({-100000, -100000});
  EXPECT_EQ(view.MapAt({639, 511}), (MapPoint{639, 511}));
  view.Pan({100000, 100000});
  EXPECT_EQ(view.MapAt({0, 0}), (MapPoint{0, 0}));
  view.ShowWhole();
  EXPECT_EQ(view.Zoom(), 1);
  EXPECT_EQ(view.MapAt({639, 511}), (MapPoint{639, 511}));
}

TEST(MapView, ASmallerMapShowsFromTheTopLeftAtEveryZoom) {
  MapView view(640, 512, 640, 512);
  view.ZoomAround({600, 500}, +1);
  view.SetMapSize(100, 60);
  EXPECT_EQ(view.Zoom(), 1);
  EXPECT_EQ(view.ShownWidth(), 100);
  EXPECT_EQ(view.ShownHeight(), 60);
  view.ZoomAround({90, 50}, +1);
  view.ZoomAround({90, 50}, +1);
  EXPECT_EQ(view.ShownWidth(), 400);
  EXPECT_EQ(view.ShownHeight(), 240);
  EXPECT_EQ(view.MapAt({90, 50}), (MapPoint{22, 12}));
  view.ZoomAround({90, 50}, +1);  // 800 x 480 at 8x: wider than the area, so it scrolls
  EXPECT_EQ(view.ShownWidth(), 640);
  EXPECT_EQ(view.ShownHeight(), 480);
  EXPECT_EQ(view.MapAt({90, 50}), (MapPoint{22, 6}));
}

}  // namespace
}  // namespace kestrava
