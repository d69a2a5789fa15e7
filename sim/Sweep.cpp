/*
 * Builds the sweeper for a kind; drawsOn reaches only the fast one, as the plain one takes no
 * arguments.
 */
#include "Sweep.h"

#include "FastSweep.h"
#include "PlainSweep.h"

namespace kestrava {

std::unique_ptr<Sweeper> MakeSweeper(SweepKind kind, DrawsMadeOn drawsOn) {
  if (kind == SweepKind::Plain) return std::make_unique<PlainSweeper>();
  return std::make_unique<FastSweeper>(DrawAhead::Vectors::Widest, drawsOn);
}

}  // namespace kestrava
