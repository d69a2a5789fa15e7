#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "Raster.h"
#include "Sweep.h"
#include "World.h"

namespace kestrava::simcli {

// Seeds first to last, both included; a range of one is first == last.
struct SeedRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  std::uint64_t Count() const { return std::uint64_t{last} - first + 1; }
};

// What one world ended with: its census after the last generation and the generator's seed.
struct WorldRow {
  std::uint32_t seed = 0;
  Census census{};
  std::uint32_t finalSeed = 0;

  friend bool operator==(const WorldRow&, const WorldRow&) = default;
};

struct TournamentSettings {
  SeedRange seeds;
  std::int64_t generations = 110;
  Switches switches;
  int jobs = 1;
  SweepKind sweep = SweepKind::Fast;
};

// Called often from the threads to ask whether to give up; must be cheap and thread-safe.
using StopRequest = std::function<bool()>;

// Plays one world from `start` in `world`, which one thread keeps from world to world. Returns
// nothing when `stop` asked to give up before the last generation. Adds one to
// `generationsDone` after every generation, for progress.
std::optional<WorldRow> PlayWorld(const Raster& start, World& world, std::uint32_t seed,
                                  std::int64_t generations, const Switches& switches,
                                  const StopRequest& stop,
                                  std::atomic<std::int64_t>& generationsDone);

struct TournamentProgress {
  std::uint64_t worldsDone = 0;
  std::int64_t generationsDone = 0;  // over all threads, also of worlds still under way
};

struct TournamentOutcome {
  std::uint64_t finished = 0;
  bool stopped = false;  // `stop` asked to give up; worlds under way were dropped
};

// Plays every seed of the range on `settings.jobs` threads, each with its own world. `onRow`
// gets the finished worlds in seed order on the calling thread, whatever finished first;
// after a stop it gets the rest of the finished ones, still in seed order, with gaps where
// worlds were dropped. `onProgress` is called on the calling thread now and then.
TournamentOutcome RunTournament(const Raster& start, const TournamentSettings& settings,
                                const std::function<void(const WorldRow&)>& onRow,
                                const std::function<void(const TournamentProgress&)>& onProgress,
                                const StopRequest& stop);

// The number of processors this process may run on.
int AvailableProcessors();

}  // namespace kestrava::simcli
