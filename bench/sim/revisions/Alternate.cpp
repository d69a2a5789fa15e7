// Two revisions' sweeps on their own copies of the world map, timed one generation each in
// turn, so that both meet the same load: on a shared machine whole runs vary by a fifth from one
// minute to the next, and generations taken in turn by a hundredth. Prints the median over the
// generations of second/first, and fails if the two worlds part.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Side.h"

namespace {

double Microseconds(Side& side) {
  const auto start = std::chrono::steady_clock::now();
  side.Generation();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int warm = argc > 1 ? std::atoi(argv[1]) : 300;
  const int timed = argc > 2 ? std::atoi(argv[2]) : 800;
  if (warm < 0 || timed < 1) {
    std::fprintf(stderr, "usage: %s [warm generations] [timed generations]\n", argv[0]);
    return 2;
  }
  const auto first = MakeFirstSide();
  const auto second = MakeSecondSide();
  for (int g = 0; g < warm; ++g) {
    first->Generation();
    second->Generation();
  }
  std::vector<double> firstTimes, secondTimes, ratios;
  for (int g = 0; g < timed; ++g) {
    // Which goes first alternates too.
    double a, b;
    if (g % 2 == 0) {
      a = Microseconds(*first);
      b = Microseconds(*second);
    } else {
      b = Microseconds(*second);
      a = Microseconds(*first);
    }
    firstTimes.push_back(a);
    secondTimes.push_back(b);
    ratios.push_back(b / a);
  }
  if (first->Seed() != second->Seed()) {
    std::fprintf(stderr, "the two revisions' worlds parted: seeds %u and %u\n", first->Seed(),
                 second->Seed());
    return 1;
  }
  std::printf("%.4f %.0f %.0f\n", Median(ratios), Median(firstTimes), Median(secondTimes));
  return 0;
}
