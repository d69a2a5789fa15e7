/*
 * Builds the map as a grid of ground codes and turns it into colours at the very end. PaintWorld
 * passes one World through a fixed chain: noise is cut at a sea level, the strongest ridges become
 * mountains, routes join the separate pieces, seeds are placed, roads link them, territories grow,
 * and a check rejects a map with unreachable land. The order matters because later steps read the
 * ground codes left by earlier ones; roads, for instance, must be down before territories grow,
 * since a route does not paint over a town. CountGround works the other way and reads a finished
 * raster back by colour.
 */
#include "WorldMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Noise.h"

namespace kestrava::assetgen {
namespace {

constexpr int W = kMapWidth;
constexpr int H = kMapHeight;
constexpr int kPixels = W * H;

// Land before routes and the mountains' share of it, chosen so that sea ends near 71 %,
// mountains near 3 %, open land near 20 % and routes near 1 % of the map.
constexpr int kLandTarget = 94300;
// The final count can differ from this: enclosed valleys are added to the mountains, and routes
// cut some away.
constexpr int kMountainTarget = 9500;
// Sea routes count towards this as well. LayRoads tests it before each road, so the last road laid
// can overshoot it.
constexpr int kRouteTarget = 3300;
// This limit and the next two are compared with <, so a component of exactly the limit survives:
// 25 pixels of land stay, 24 drown.
constexpr int kSmallestIsland = 25;
constexpr int kSmallestLake = 40;
constexpr int kSmallestValley = 150;
constexpr int kScatteredIsles = 90;

enum Ground : std::uint8_t { kSeaGround, kLandGround, kMountainGround, kRouteGround, kTownGround };

// Parallel arrays indexed by At(x, y). The owner is nonzero exactly where the ground is
// kTownGround: GrowTerritories sets both together, and a town is not overwritten afterwards.
struct World {
  std::vector<std::uint8_t> ground = std::vector<std::uint8_t>(kPixels, kSeaGround);
  std::vector<std::uint8_t> owner = std::vector<std::uint8_t>(kPixels, 0);  // faction, 0 none
  // LayRoute leaves these pixels as they are, and GrowTerritories lets a faction enter such a
  // pixel on open land only if it is its own seed.
  std::vector<bool> isProtected = std::vector<bool>(kPixels, false);        // seeds, wanderer
};

// Row-major index without a bounds check; callers must keep x and y inside the map. Col and Row
// undo it.
int At(int x, int y) { return y * W + x; }
int Col(int i) { return i % W; }
int Row(int i) { return i / W; }

// The column tests stop a step from wrapping round: without them, i - 1 in column 0 would be the
// last pixel of the row above.
template <typename Visit>
void ForNeighbours4(int i, Visit visit) {
  const int x = Col(i);
  const int y = Row(i);
  if (x > 0) visit(i - 1);
  if (x < W - 1) visit(i + 1);
  if (y > 0) visit(i - W);
  if (y < H - 1) visit(i + W);
}

// 4-connected components of the pixels for which `inside` holds: a label per pixel (-1 for
// none) and each component's size.
struct Components {
  std::vector<int> label;
  std::vector<int> size;
};

// Flood fill with an explicit stack, since recursion over an ocean of many thousand pixels could
// exhaust the call stack. The labels are a snapshot: callers go on to change the ground while
// still reading the old components, so a change made in such a loop does not affect later
// decisions in it.
template <typename Inside>
Components Label(Inside inside) {
  Components c{std::vector<int>(kPixels, -1), {}};
  std::vector<int> stack;
  for (int start = 0; start < kPixels; ++start) {
    if (c.label[start] >= 0 || !inside(start)) continue;
    const int id = static_cast<int>(c.size.size());
    c.size.push_back(0);
    c.label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      ++c.size[id];
      ForNeighbours4(i, [&](int n) {
        if (c.label[n] < 0 && inside(n)) {
          // Labelled when pushed, not when popped, so a pixel enters the stack once and is counted
          // once.
          c.label[n] = id;
          stack.push_back(n);
        }
      });
    }
  }
  return c;
}

// Open land, routes and towns can be walked; this is the same test that splits the map into pieces
// and later proves it whole.
bool Passable(std::uint8_t g) { return g != kSeaGround && g != kMountainGround; }

// Continents as warped ellipses; the noise then gives them coasts, bays and islands.
struct Blob {
  double x, y, rx, ry, weight;
};
constexpr Blob kContinents[] = {
    {150, 205, 105, 135, 1.00},  // the western continent, home of the capital
    {455, 150, 150, 90, 1.00},   // the northern-eastern continent
    {500, 385, 95, 70, 0.95},    // the south-eastern continent
    {215, 430, 90, 45, 0.90},    // the southern lands
    {320, 300, 40, 55, 0.70},    // the middle isles
    {585, 265, 35, 45, 0.60},    // the eastern isles
    {60, 440, 35, 30, 0.55},     // the south-western isles
    {310, 60, 45, 30, 0.60},     // the northern isles
};

// Height per pixel, in arbitrary units, as RaiseLand uses only the ranking. The noise generators
// have fixed seeds and no other randomness enters, so the same code gives the same map.
std::vector<double> Elevation() {
  const Noise warpX(101);
  const Noise warpY(202);
  const Noise coast(303);
  const Noise scatter(808);
  std::vector<double> e(kPixels);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Shapes are measured at a shifted position, which bends the ellipses; the coast noise and
      // the edge margin below use the unshifted one.
      const double wx = x + 45.0 * warpX.Fractal(x / 100.0, y / 100.0, 4);
      const double wy = y + 45.0 * warpY.Fractal(x / 100.0, y / 100.0, 4);
      double field = -1.0;
      // A blob gives its weight at the centre, 0 on the ellipse's edge and less outside. For the
      // first one, wx = 255 and wy = 205 give dx = 1, dy = 0 and so 0. Taking the maximum rather
      // than the sum keeps overlapping blobs from piling up into higher ground.
      for (const Blob& b : kContinents) {
        const double dx = (wx - b.x) / b.rx;
        const double dy = (wy - b.y) / b.ry;
        field = std::max(field, b.weight * (1.0 - dx * dx - dy * dy));
      }
      // Small round isles whose position and radius come from the lattice values of k. A value of
      // 0.5 gives a radius of 9.5.
      for (int k = 0; k < kScatteredIsles; ++k) {
        const double ix = 30 + scatter.Lattice(k, 1) * (W - 60);
        const double iy = 30 + scatter.Lattice(k, 2) * (H - 60);
        const double r = 4 + scatter.Lattice(k, 3) * 11;
        const double d2 = ((wx - ix) * (wx - ix) + (wy - iy) * (wy - iy)) / (r * r);
        field = std::max(field, 0.62 * (1.0 - d2));
      }
      double v = 0.75 * field + 0.8 * coast.Fractal(x / 48.0, y / 48.0, 7);
      // Height falls off towards the border: 14 pixels from the edge it loses 14 / 28 * 1.5 =
      // 0.75. The outermost six pixels are forced far down, which gives an unbroken ring of sea
      // that RaiseLand and CheckOneWorld rely on.
      const int margin = std::min({x, W - 1 - x, y, H - 1 - y});
      if (margin < 28) v -= (28 - margin) / 28.0 * 1.5;
      if (margin < 6) v = -10.0;
      const double wd2 = (x - kWandererX) * (x - kWandererX) + (y - kWandererY) * (y - kWandererY);
      // A bump that favours land at the wanderer: 0.8 at the spot itself, about 0.29 at 25 pixels
      // away, and practically nothing at the border.
      v += 0.8 * std::exp(-wd2 / (25.0 * 25.0));
      e[At(x, y)] = v;
    }
  }
  return e;
}

// The sea level is a rank, not a fixed height, so changes to the noise move the coasts but hardly
// the amount of land. With distinct heights, the strict comparison leaves kLandTarget - 1 pixels
// as land before the clean-up.
void RaiseLand(World& w) {
  const std::vector<double> e = Elevation();
  std::vector<double> sorted = e;
  std::nth_element(sorted.begin(), sorted.begin() + (kPixels - kLandTarget), sorted.end());
  const double sea_level = sorted[kPixels - kLandTarget];
  for (int i = 0; i < kPixels; ++i) w.ground[i] = e[i] > sea_level ? kLandGround : kSeaGround;

  // Specks of land drown, puddles of sea fill in; the open ocean touches the corner.
  const Components land = Label([&](int i) { return w.ground[i] == kLandGround; });
  for (int i = 0; i < kPixels; ++i)
    if (land.label[i] >= 0 && land.size[land.label[i]] < kSmallestIsland) w.ground[i] = kSeaGround;
  // Labelled afresh after the specks have drowned, so that their pixels count as part of the water
  // around them.
  const Components sea = Label([&](int i) { return w.ground[i] == kSeaGround; });
  // Pixel 0 lies in the forced ring of sea, so its label is the ocean's. Larger enclosed lakes
  // stay sea.
  const int ocean = sea.label[0];
  for (int i = 0; i < kPixels; ++i)
    if (sea.label[i] >= 0 && sea.label[i] != ocean && sea.size[sea.label[i]] < kSmallestLake)
      w.ground[i] = kLandGround;
}

// Steps from each land pixel to the nearest sea, 4-connected.
std::vector<int> CoastDistance(const World& w) {
  // Breadth-first search started from all sea pixels at once, so the first distance a pixel gets
  // is its shortest. Whatever is not sea counts as land here, including mountains and routes laid
  // across water.
  std::vector<int> d(kPixels, -1);
  std::queue<int> q;
  for (int i = 0; i < kPixels; ++i)
    if (w.ground[i] == kSeaGround) {
      d[i] = 0;
      q.push(i);
    }
  while (!q.empty()) {
    const int i = q.front();
    q.pop();
    ForNeighbours4(i, [&](int n) {
      if (d[n] < 0) {
        d[n] = d[i] + 1;
        q.push(n);
      }
    });
  }
  return d;
}

double DistanceSquared(int a, int b) {
  const double dx = Col(a) - Col(b);
  const double dy = Row(a) - Row(b);
  return dx * dx + dy * dy;
}

// Scores the land by ridged noise and raises the best kMountainTarget pixels. Land one or two
// steps from the sea is left out, which keeps a walkable strip along the coasts, and so is a
// circle of radius 12 round the wanderer.
void RaiseMountains(World& w) {
  const std::vector<int> coast = CoastDistance(w);
  const Noise ridges(404);
  const Noise ridgesFine(505);
  const int wanderer = At(kWandererX, kWandererY);
  std::vector<std::pair<double, int>> scored;
  for (int i = 0; i < kPixels; ++i) {
    if (w.ground[i] != kLandGround || coast[i] < 3 || DistanceSquared(i, wanderer) < 12 * 12)
      continue;
    const double x = Col(i);
    const double y = Row(i);
    // Ridged noise: long crests where the field crosses zero.
    const double crest = 1.0 - std::abs(ridges.Fractal(x / 60.0, y / 60.0, 3));
    const double spur = 1.0 - std::abs(ridgesFine.Fractal(x / 30.0, y / 30.0, 3));
    // Peaks fade in from the shore: the factor is 1/12 at coast distance 3 and reaches 1 at
    // distance 14.
    const double inland = std::min(1.0, (coast[i] - 2) / 12.0);
    // Negated so that the highest scores sort first; the pixel index settles ties the same way on
    // each run.
    scored.emplace_back(-(std::pow(crest, 10) * 0.85 + std::pow(spur, 12) * 0.15) * inland, i);
  }
  const std::size_t peaks = std::min<std::size_t>(kMountainTarget, scored.size());
  // Partial ordering is enough, since it matters which pixels are among the peaks but not their
  // order. With fewer scored pixels than the target, they all become mountain.
  std::nth_element(scored.begin(), scored.begin() + peaks, scored.end());
  for (std::size_t k = 0; k < peaks; ++k) w.ground[scored[k].second] = kMountainGround;

  // Valleys closed in by peaks become part of the range.
  const Components open = Label([&](int i) { return Passable(w.ground[i]); });
  // A pocket that touches the sea can be reached by a route and is kept, as is the wanderer's own.
  // Larger inland valleys also stay and are joined later by a route through the mountains.
  std::vector<bool> onShore(open.size.size(), false);
  for (int i = 0; i < kPixels; ++i)
    if (open.label[i] >= 0)
      ForNeighbours4(i, [&](int n) {
        onShore[open.label[i]] = onShore[open.label[i]] || w.ground[n] == kSeaGround;
      });
  for (int i = 0; i < kPixels; ++i)
    if (open.label[i] >= 0 && open.size[open.label[i]] < kSmallestValley &&
        !onShore[open.label[i]] && open.label[i] != open.label[wanderer])
      w.ground[i] = kMountainGround;
}

// Lays a route two pixels wide from one pixel to another; every step shares an edge with the
// one before, so the route is passable in four directions. Seeds and the wanderer stay.
int LayRoute(World& w, int from, int to) {
  int x0 = Col(from), y0 = Row(from);
  const int x1 = Col(to), y1 = Row(to);
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // The companion goes below a mostly horizontal line and to the right of a mostly vertical one;
  // laid along the line instead, it would not bridge diagonal steps.
  const bool flat = dx >= dy;
  int laid = 0;
  auto paint = [&](int x, int y) {
    // The same frame as in CheckOneWorld: two columns at either side, the top row and the bottom
    // two rows stay sea.
    if (x < 2 || x > W - 3 || y < 1 || y > H - 3) return;
    const int i = At(x, y);
    if (w.isProtected[i] || w.ground[i] == kRouteGround || w.ground[i] == kTownGround) return;
    w.ground[i] = kRouteGround;
    ++laid;
  };
  int err = dx - dy;
  while (true) {
    paint(x0, y0);
    if (flat)
      paint(x0, y0 + 1);
    else
      paint(x0 + 1, y0);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
  return laid;
}

// Which pieces have been joined so far, for spanning trees.
class DisjointSets {
 public:
  // Starts with each element as its own root; the elements are component numbers in LaySeaRoutes
  // and pixel indices in LayRoads.
  explicit DisjointSets(int count) : root_(count) { std::iota(root_.begin(), root_.end(), 0); }
  bool Joined(int a, int b) { return Find(a) == Find(b); }
  // Joins the two sets; false if they were one already.
  bool Join(int a, int b) {
    const int ra = Find(a), rb = Find(b);
    if (ra == rb) return false;
    root_[ra] = rb;
    return true;
  }

 private:
  // Points nodes at their grandparents on the way up, which keeps later searches short.
  int Find(int v) {
    while (root_[v] != v) v = root_[v] = root_[root_[v]];
    return v;
  }
  std::vector<int> root_;
};

struct Crossing {
  double length;
  int a, b;      // components
  int from, to;  // pixels
};

// Joins every separate piece of passable ground to the rest with sea routes along the
// shortest crossings (a spanning tree), plus a few short extra crossings for round trips.
void LaySeaRoutes(World& w) {
  // Pieces may be parted by mountains as well as by sea, so some of these crossings are cut
  // through a range.
  const Components parts = Label([&](int i) { return Passable(w.ground[i]); });
  const int count = static_cast<int>(parts.size.size());
  // Comparing shore pixels is enough, because the closest pair between two pieces lies on their
  // edges. It also keeps the pairwise search below far smaller than comparing whole pieces.
  std::vector<std::vector<int>> shore(count);
  for (int i = 0; i < kPixels; ++i) {
    if (parts.label[i] < 0) continue;
    bool edge = false;
    ForNeighbours4(i, [&](int n) { edge = edge || !Passable(w.ground[n]); });
    if (edge) shore[parts.label[i]].push_back(i);
  }
  std::vector<Crossing> crossings;
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b) {
      // While searching, length holds the squared distance; the root is taken once, after the best
      // pair is known.
      Crossing best{1e18, a, b, -1, -1};
      for (int p : shore[a])
        for (int q : shore[b]) {
          const double d = DistanceSquared(p, q);
          if (d < best.length) best = {d, a, b, p, q};
        }
      best.length = std::sqrt(best.length);
      crossings.push_back(best);
    }
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& l, const Crossing& r) { return l.length < r.length; });

  DisjointSets joined(count);
  int extras = 0;
  for (const Crossing& c : crossings) {
    // Shortest first, so accepted crossings form a minimum spanning tree. Each pair of pieces
    // occurs once in the list, so an extra crossing links two pieces that the tree had connected
    // by way of others.
    if (joined.Join(c.a, c.b)) {
      LayRoute(w, c.from, c.to);
    } else if (extras < 14 && c.length < 60 && parts.size[c.a] > 400 && parts.size[c.b] > 400) {
      ++extras;
      LayRoute(w, c.from, c.to);
    }
  }
}

int CountOf(const World& w, std::uint8_t g) {
  return static_cast<int>(std::count(w.ground.begin(), w.ground.end(), g));
}

// Seeds for the factions, far apart on open land; the capital beside the wanderer.
std::vector<int> PlaceSeeds(World& w) {
  const std::vector<int> coast = CoastDistance(w);
  const Noise jitter(606);
  const int wanderer = At(kWandererX, kWandererY);
  std::vector<int> candidates;
  for (int i = 0; i < kPixels; ++i)
    if (w.ground[i] == kLandGround && coast[i] >= 5 && DistanceSquared(i, wanderer) >= 14 * 14)
      candidates.push_back(i);
  if (candidates.empty()) throw std::runtime_error("world map: no open land for the factions");

  std::vector<int> order(kFactionCount);
  std::iota(order.begin(), order.end(), 0);
  // Faction 0 keeps the first turn, because its place is tied to the wanderer; the rest follow
  // from largest to smallest, so big territories get the widest gaps.
  std::stable_sort(order.begin() + 1, order.end(), [](int a, int b) {
    return kFactions[a].shippedPixels > kFactions[b].shippedPixels;
  });
  std::vector<int> seeds(kFactionCount, -1);
  std::vector<int> taken{wanderer};
  for (int f : order) {
    int best = -1;
    double bestScore = -1;
    for (int c : candidates) {
      double score;
      if (f == 0) {
        // Negated distance, so the candidate nearest to a point 20 right and 8 below the wanderer
        // wins.
        score = -DistanceSquared(c, At(kWandererX + 20, kWandererY + 8));
      } else {
        double nearest = 1e18;
        for (int t : taken) nearest = std::min(nearest, DistanceSquared(c, t));
        // Distance to the nearest taken place, varied by noise and reduced near coasts. At
        // distance 100, lattice value 0.5 and coast distance 9 this is 100 * 1.0 * 0.7 = 70. A
        // place already taken scores 0.
        score = std::sqrt(nearest) * (0.75 + 0.5 * jitter.Lattice(Col(c), Row(c))) *
                (0.4 + 0.6 * std::min(1.0, coast[c] / 18.0));
      }
      // The test for best < 0 accepts the first candidate whatever its score, since the capital's
      // scores are negative and can lie far below -1.
      if (best < 0 || score > bestScore) {
        best = c;
        bestScore = score;
      }
    }
    seeds[f] = best;
    taken.push_back(best);
    w.isProtected[best] = true;
  }
  return seeds;
}

// Roads between neighbouring towns until the routes reach their share of the map. A road may
// cross a strait or cut a pass, but not a wide sea or a whole range.
void LayRoads(World& w, const std::vector<int>& seeds) {
  struct Road {
    double length;
    int from, to;
  };
  std::vector<Road> roads;
  for (int a = 0; a < 14; ++a)
    for (int b = a + 1; b < 14; ++b) {
      const double length = std::sqrt(DistanceSquared(seeds[a], seeds[b]));
      if (length < 200) roads.push_back({length, seeds[a], seeds[b]});
    }
  std::sort(roads.begin(), roads.end(),
            [](const Road& l, const Road& r) { return l.length < r.length; });
  DisjointSets joined(kPixels);
  for (const Road& r : roads) {
    if (CountOf(w, kRouteGround) >= kRouteTarget) break;
    if (joined.Joined(r.from, r.to)) continue;
    // Walk the line first to see what it crosses.
    World trial = w;
    LayRoute(trial, r.from, r.to);
    int sea = 0, mountain = 0;
    for (int i = 0; i < kPixels; ++i)
      if (trial.ground[i] == kRouteGround && w.ground[i] != kRouteGround) {
        sea += w.ground[i] == kSeaGround;
        mountain += w.ground[i] == kMountainGround;
      }
    // These are pixels, not steps. As a route is two wide, 120 of sea is a strait of about 60
    // steps and 40 of mountain a pass of about 20.
    if (sea <= 120 && mountain <= 40) {
      w = std::move(trial);
      joined.Join(r.from, r.to);
    }
  }
}

// Each territory grows from its seed over open land, nearest ground first, with a noisy
// cost so that borders wander; it may reach across a road without taking it.
void GrowTerritories(World& w, const std::vector<int>& seeds) {
  const Noise rough(707);
  std::vector<int> order(kFactionCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    return kFactions[a].shippedPixels > kFactions[b].shippedPixels;
  });
  for (int f : order) {
    const int target = kFactions[f].shippedPixels;
    std::vector<double> cost(kPixels, 1e18);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> frontier;
    cost[seeds[f]] = 0;
    frontier.push({0, seeds[f]});
    int claimed = 0;
    while (!frontier.empty() && claimed < target) {
      const auto [c, i] = frontier.top();
      frontier.pop();
      // A cheaper path to this pixel was found after the entry was queued; without this skip it
      // would be expanded again.
      if (c > cost[i]) continue;
      // Route pixels fail this test: they are expanded but not claimed, and do not count towards
      // the target.
      if (w.ground[i] == kLandGround) {
        w.ground[i] = kTownGround;
        w.owner[i] = static_cast<std::uint8_t>(f + 1);
        ++claimed;
      }
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = Col(i) + dx, y = Row(i) + dy;
          if ((dx == 0 && dy == 0) || x < 0 || x >= W || y < 0 || y >= H) continue;
          const int n = At(x, y);
          const bool open = w.ground[n] == kLandGround && (!w.isProtected[n] || n == seeds[f]);
          if (!open && w.ground[n] != kRouteGround) continue;
          // With noise 0, a straight step costs 4, a diagonal one about 5.66 and a straight step
          // onto a route 7. The search needs positive steps, so the noise must stay above -4/3.
          const double step = (dx != 0 && dy != 0 ? 1.414 : 1.0) *
                              (1.0 + 3.0 * rough.Fractal(x / 12.0, y / 12.0, 3) + 3.0 +
                               (w.ground[n] == kRouteGround ? 3.0 : 0.0));
          if (c + step < cost[n]) {
            cost[n] = c + step;
            frontier.push({cost[n], n});
          }
        }
    }
    if (claimed < target)
      throw std::runtime_error("world map: faction " + std::to_string(f + 1) + " found room for " +
                               std::to_string(claimed) + " of its " + std::to_string(target) +
                               " pixels");
  }
}

// Last check before colouring. The wanderer's place is tested first, because its label is then a
// real component to compare the others with.
void CheckOneWorld(const World& w) {
  const int wanderer = At(kWandererX, kWandererY);
  if (!Passable(w.ground[wanderer]))
    throw std::runtime_error("world map: the wanderer's place (164, 203) is not land");
  const Components parts = Label([&](int i) { return Passable(w.ground[i]); });
  const int home = parts.label[wanderer];
  int stranded = 0;
  for (int i = 0; i < kPixels; ++i) stranded += parts.label[i] >= 0 && parts.label[i] != home;
  if (stranded > 0)
    throw std::runtime_error("world map: " + std::to_string(stranded) +
                             " pixels of land cannot be reached along land and routes");
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool frame = x < 2 || x > W - 3 || y == 0 || y > H - 3;
      if (frame && w.ground[At(x, y)] != kSeaGround)
        throw std::runtime_error("world map: the sea frame is broken at (" + std::to_string(x) +
                                 ", " + std::to_string(y) + ")");
    }
}

Raster ToRaster(const World& w) {
  Raster map(W, H, kSea);
  for (int i = 0; i < kPixels; ++i) {
    Rgb c = kSea;
    switch (w.ground[i]) {
      case kLandGround:
        c = kOpenLand;
        break;
      case kMountainGround:
        c = kMountain;
        break;
      case kRouteGround:
        c = kRoute;
        break;
      case kTownGround:
        // Owners are stored from 1, with 0 for none, hence the - 1.
        c = kFactions[w.owner[i] - 1].colour;
        break;
      default:
        break;
    }
    map.SetPixel(Col(i), Row(i), c);
  }
  // Set last, over whatever ground lies there, so that the wanderer's pixel shows.
  map.SetPixel(kWandererX, kWandererY, kWanderer);
  return map;
}

}  // namespace

Raster PaintWorld() {
  World w;
  RaiseLand(w);
  RaiseMountains(w);
  LaySeaRoutes(w);
  // Set before seeds, roads and territories, so that no road or faction takes the wanderer's
  // pixel.
  w.isProtected[At(kWandererX, kWandererY)] = true;
  const std::vector<int> seeds = PlaceSeeds(w);
  LayRoads(w, seeds);
  GrowTerritories(w, seeds);
  CheckOneWorld(w);
  return ToRaster(w);
}

WorldCounts CountGround(const Raster& map) {
  WorldCounts n;
  for (int y = 0; y < map.Height(); ++y)
    for (int x = 0; x < map.Width(); ++x) {
      const Rgb c = map.Pixel(x, y);
      switch (ClassOf(c)) {
        case ColourClass::Sea:
          ++n.sea;
          break;
        case ColourClass::Mountain:
          ++n.mountain;
          break;
        case ColourClass::OpenLand:
          ++n.openLand;
          break;
        case ColourClass::Route:
          ++n.route;
          break;
        case ColourClass::Faction:
          ++n.factions[FactionOf(c) - 1];
          break;
        // Left out of the tallies, so they add up to one less than the pixels of a painted map.
        case ColourClass::Wanderer:
          break;
        default:
          ++n.inert;
          break;
      }
    }
  return n;
}

}  // namespace kestrava::assetgen
