// Compiled with -Dkestrava=<a namespace of this revision's own> and -DKESTRAVA_SIDE_MAKER set to
// MakeFirstSide or MakeSecondSide.
#include "Side.h"

#include <string>

#include "Sweep.h"
#include "WorldMap.h"

namespace {

// The unnamed namespace keeps this type local to its object file, so the two compilations can each
// define a RevisionSide without clashing at link time.
struct RevisionSide final : Side {
  kestrava::Raster map;
  // The seed is fixed, so every new side starts its draws from the same point and runs are
  // repeatable.
  kestrava::RandomSource random{20261216u};
#if defined(KESTRAVA_SIDE_OWN_THREAD)
  std::unique_ptr<kestrava::Sweeper> sweeper =
      kestrava::MakeSweeper(kestrava::SweepKind::Fast, kestrava::DrawsMadeOn::OwnThread);
#else
  std::unique_ptr<kestrava::Sweeper> sweeper = kestrava::MakeSweeper(kestrava::SweepKind::Fast);
#endif

  RevisionSide() {
    std::string origin;
    map = kestrava::bench::WorldMap(&origin);
  }
  void Generation() override { sweeper->Sweep(map, random, kestrava::Switches{}); }
  std::uint32_t Seed() const override { return random.Seed(); }
};

}  // namespace

// The macro supplies the function's name, so each compilation defines a different one of the two
// makers.
std::unique_ptr<Side> KESTRAVA_SIDE_MAKER() { return std::make_unique<RevisionSide>(); }
