// The pool of threads: rows in seed order whatever the number of threads, each the world a
// single run gives, and a stop that keeps what finished.
#include <atomic>
#include <stdexcept>

#include "SimCliSupport.h"
#include "Tournament.h"

namespace kestrava::simcli {
namespace {

// Calls the tournament code directly, without the program around it, and compares worlds row by
// row. Play gathers what a pool of threads hands on and can ask it to stop after a number of rows;
// Alone plays one seed by itself and is the yardstick for those rows. Alone is in turn checked
// against a bare loop of the plain sweep, so the tests on order, stopping and job counts rest on
// that one.
struct Collected {
  std::vector<WorldRow> rows;
  TournamentOutcome outcome;
};

// A negative stopAfterRows never stops by count, and an empty `stop` is not called.
Collected Play(const Raster& map, TournamentSettings settings, const StopRequest& stop = {},
               int stopAfterRows = -1) {
  Collected c;
  // Atomic, so that the stop check may read it on other threads while rows are handed on. The
  // vector has no lock and relies on rows coming one at a time.
  std::atomic<int> handed{0};
  c.outcome = RunTournament(
      map, settings,
      [&](const WorldRow& row) {
        c.rows.push_back(row);
        ++handed;
      },
      {}, [&] { return (stopAfterRows >= 0 && handed >= stopAfterRows) || (stop && stop()); });
  return c;
}

// With `world` given, the caller can look at the map the run leaves; that world then keeps its own
// sweep instead of settings.sweep.
WorldRow Alone(const Raster& map, std::uint32_t seed, const TournamentSettings& settings,
               World* world = nullptr) {
  World scratch(settings.sweep);
  std::atomic<std::int64_t> generations{0};
  auto row = PlayWorld(map, world ? *world : scratch, seed, settings.generations, settings.switches,
                       {}, generations);
  EXPECT_EQ(generations, settings.generations);
  return *row;
}

TEST(TournamentRun, RowsInSeedOrderWhateverTheThreads) {
  const Raster map = simcli_test::LivelyMap();
  TournamentSettings settings;
  settings.generations = 25;
  settings.switches.doubleMove[3] = true;
  // The top of the seed range, where a careless count would wrap.
  settings.seeds = {4294967282u, 4294967295u};
  settings.jobs = 1;
  const Collected one = Play(map, settings);
  // Both ends count: 4294967295 - 4294967282 + 1 = 14.
  ASSERT_EQ(one.rows.size(), 14u);
  EXPECT_EQ(one.outcome.finished, 14u);
  EXPECT_FALSE(one.outcome.stopped);
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    EXPECT_EQ(one.rows[i].seed, 4294967282u + i);
    EXPECT_EQ(one.rows[i], Alone(map, one.rows[i].seed, settings));
  }
  EXPECT_NE(one.rows[0].census, one.rows[1].census);  // the seeds make a difference
  // 16 and 1000 are more jobs than the 14 worlds, so some have nothing to do.
  for (const int jobs : {2, 3, 16, 1000}) {
    settings.jobs = jobs;
    EXPECT_EQ(Play(map, settings).rows, one.rows) << jobs << " jobs";
  }
}

TEST(TournamentRun, WorldIsTheOneASingleRunLeaves) {
  const Raster map = simcli_test::LivelyMap();
  TournamentSettings settings;
  settings.generations = 30;
  settings.switches.favour = true;
  World world;
  const WorldRow row = Alone(map, 99, settings, &world);
  // The plain sweep, one colour test at a time, as the reference.
  Raster alone = map;
  RandomSource random(99);
  Census census{};
  const auto plain = MakeSweeper(SweepKind::Plain);
  for (int g = 0; g < 30; ++g) census = plain->Sweep(alone, random, settings.switches);
  EXPECT_EQ(world.Map(), alone);
  EXPECT_EQ(row.census, census);
  EXPECT_EQ(row.finalSeed, random.Seed());
  // One thread's world, carried from seed to seed, starts each afresh.
  World carried;
  std::atomic<std::int64_t> generations{0};
  // Seeds 5 and 6 leave the world changed; if anything of them survived, seed 99 would end on
  // another map than the reference.
  for (const std::uint32_t seed : {5u, 6u, 99u})
    PlayWorld(map, carried, seed, 30, settings.switches, {}, generations);
  EXPECT_EQ(carried.Map(), alone);
}

TournamentSettings Settings(std::int64_t generations, SeedRange seeds, int jobs) {
  TournamentSettings settings;
  settings.generations = generations;
  settings.seeds = seeds;
  settings.jobs = jobs;
  return settings;
}

TEST(TournamentRun, StopKeepsFinishedWorldsInOrder) {
  const Raster map = simcli_test::LivelyMap();
  const TournamentSettings settings = Settings(40, {0, 199}, 3);
  // The stop is asked for once five rows are out. Worlds that finish meanwhile may still be kept,
  // hence at least 5 rows rather than exactly 5.
  const Collected stopped = Play(map, settings, {}, 5);
  EXPECT_TRUE(stopped.outcome.stopped);
  EXPECT_EQ(stopped.outcome.finished, stopped.rows.size());
  EXPECT_GE(stopped.rows.size(), 5u);
  EXPECT_LT(stopped.rows.size(), 200u);
  for (std::size_t i = 0; i < stopped.rows.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(stopped.rows[i - 1].seed, stopped.rows[i].seed);
    }
    EXPECT_EQ(stopped.rows[i], Alone(map, stopped.rows[i].seed, settings));
  }

  // A stop asked for from the start gives no rows, yet still counts as stopped.
  const Collected before = Play(map, settings, [] { return true; });
  EXPECT_TRUE(before.outcome.stopped);
  EXPECT_TRUE(before.rows.empty());
}

TEST(TournamentRun, FailureWhileHandingOnStopsTheThreadsAndComesThrough) {
  const Raster map = simcli_test::LivelyMap();
  const TournamentSettings settings = Settings(5, {0, 99999}, 4);
  int handed = 0;
  EXPECT_THROW(RunTournament(map, settings,
                             [&](const WorldRow&) {
                               if (++handed == 3) throw std::runtime_error("disk full");
                             },
                             {}, {}),
               std::runtime_error);
  // No row may follow the one that threw, though nearly all of the 100000 worlds were still to
  // come.
  EXPECT_EQ(handed, 3);
}

TEST(TournamentRun, ZeroGenerationsReportTheStartingMapsOwnCount) {
  TournamentSettings settings;
  settings.generations = 0;
  settings.seeds = {7, 8};
  const Collected c = Play(simcli_test::LivelyMap(), settings);
  ASSERT_EQ(c.rows.size(), 2u);
  // An empty census would make the next comparison pass for a row that was never counted.
  ASSERT_NE(simcli_test::CountSweptRows(simcli_test::LivelyMap()), Census{});
  EXPECT_EQ(c.rows[0].census, simcli_test::CountSweptRows(simcli_test::LivelyMap()));
  // No sweep ran, so no random number was drawn and the seed is still the first one, 7.
  EXPECT_EQ(c.rows[0].finalSeed, 7u);
}

}  // namespace
}  // namespace kestrava::simcli
