// A fixed run of one sweep for instruction counting (callgrind): the count is repeatable on a
// loaded machine where timings are not. Usage: kestrava_sweep_count fast|fast2|plain [warm]
// [timed] runs `warm` generations from the world map, then `timed` more inside
// CountedGenerations, and prints the final seed and a checksum of the raster so that two runs
// can be compared. fast2 makes the draws on a thread beside the sweep: callgrind then counts the
// sweep's thread alone, since the other never enters CountedGenerations.
#include <cstdio>
#include <string>

#include "Sweep.h"
#include "WorldMap.h"

namespace {

// The function callgrind is told to count (--toggle-collect=CountedGenerations*).
[[gnu::noinline]] std::int64_t CountedGenerations(kestrava::Sweeper& sweeper, kestrava::Raster& map,
                                                  kestrava::RandomSource& random, int n) {
  std::int64_t counted = 0;
  for (int g = 0; g < n; ++g) {
    for (const std::int32_t c : sweeper.Sweep(map, random, kestrava::Switches{})) counted += c;
  }
  return counted;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (kind != "fast" && kind != "fast2" && kind != "plain") {
    std::fprintf(stderr, "usage: %s fast|fast2|plain [warm generations] [counted generations]\n",
                 argv[0]);
    return 2;
  }
  const bool fast = kind != "plain";
  const int warm = argc > 2 ? std::stoi(argv[2]) : 0;
  const int counted = argc > 3 ? std::stoi(argv[3]) : 10;
  std::string origin;
  kestrava::Raster map = kestrava::bench::WorldMap(&origin);
  kestrava::RandomSource random(20261216u);
  // Warm-up with the fast sweep, whichever is counted: the states compared are the same. The
  // fast count goes on with the warmed sweeper, so it builds no classes unless warm is 0.
  const auto warmed = kestrava::MakeSweeper(
      kestrava::SweepKind::Fast,
      kind == "fast2" ? kestrava::DrawsMadeOn::OwnThread : kestrava::DrawsMadeOn::SweepThread);
  for (int g = 0; g < warm; ++g) warmed->Sweep(map, random, kestrava::Switches{});
  const auto plain = fast ? nullptr : kestrava::MakeSweeper(kestrava::SweepKind::Plain);
  const std::int64_t pixels = CountedGenerations(fast ? *warmed : *plain, map, random, counted);
  std::uint32_t sum = 0;
  for (const std::uint8_t b : map.Bytes()) sum = sum * 31 + b;
  std::printf("%s: %lld faction pixels met, seed %u, raster checksum %08x\n", argv[1],
              static_cast<long long>(pixels), random.Seed(), sum);
  return 0;
}
