/*
 * Plays one world per seed on several threads and hands the rows to the caller in seed order.
 * Workers draw indexes from a shared counter and put finished rows into a mailbox; the calling
 * thread takes them out and runs the onRow and onProgress callbacks itself. A stop request or a
 * failure is noticed between generations, and the world being played is then dropped. All threads
 * are joined before the outcome is returned or a worker's error is thrown again.
 */
#include "Tournament.h"

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "MapCensus.h"

namespace kestrava::simcli {
namespace {

// The longest the calling thread waits before it reports progress again.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// What the threads hand to the calling thread.
struct Mailbox {
  // Guards every other member while the workers run.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, WorldRow> finished;  // by index in the range, not yet handed on
  std::uint64_t worldsDone = 0;
  int running = 0;
  std::exception_ptr failure;
};

}  // namespace

std::optional<WorldRow> PlayWorld(const Raster& start, World& world, std::uint32_t seed,
                                  std::int64_t generations, const Switches& switches,
                                  const StopRequest& stop,
                                  std::atomic<std::int64_t>& generationsDone) {
  // Resets the caller's World to the start map and seed, so that one World can serve many seeds in
  // turn.
  world.Replace(start, RunState{seed, 0, 0, switches});
  for (std::int64_t g = 1; g <= generations; ++g) {
    // A world cut short has no valid row, so it yields nothing.
    if (stop && stop()) return std::nullopt;
    world.Step();
    // Relaxed is enough: the count only feeds the progress display and orders no other data.
    generationsDone.fetch_add(1, std::memory_order_relaxed);
  }
  WorldRow row;
  row.seed = seed;
  // A world of no generations reports its map as it stands.
  row.census = generations == 0 ? MapCensus(start) : world.LatestCensus();
  row.finalSeed = world.Generator().Seed();
  return row;
}

TournamentOutcome RunTournament(const Raster& start, const TournamentSettings& settings,
                                const std::function<void(const WorldRow&)>& onRow,
                                const std::function<void(const TournamentProgress&)>& onProgress,
                                const StopRequest& stop) {
  const std::uint64_t count = settings.seeds.Count();
  // At least one job is asked for, but never more than there are seeds: 8 jobs for 3 seeds make 3
  // threads, and 0 jobs make 1. With no seeds no thread starts, and the loop below ends after one
  // pass.
  const int jobs = static_cast<int>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(settings.jobs, 1)), count));

  Mailbox mailbox;
  std::atomic<std::uint64_t> nextIndex{0};
  std::atomic<std::int64_t> generationsDone{0};
  // A failure on one thread stops the others too.
  std::atomic<bool> failed{false};
  const StopRequest stopWorld = [&] {
    return failed.load(std::memory_order_relaxed) || (stop && stop());
  };

  auto work = [&] {
    try {
      // Each thread has its own World. It is made inside the try, so that a failure here is
      // reported like any other.
      World world(settings.sweep);
      while (true) {
        if (stopWorld()) break;
        // The atomic increment gives each index to one thread only. Index 3 of a range starting at
        // 100 plays seed 103.
        const std::uint64_t index = nextIndex.fetch_add(1);
        if (index >= count) break;
        const auto seed = static_cast<std::uint32_t>(settings.seeds.first + index);
        auto row = PlayWorld(start, world, seed, settings.generations, settings.switches, stopWorld,
                             generationsDone);
        if (!row) break;
        std::lock_guard lock(mailbox.mutex);
        mailbox.finished.emplace(index, *row);
        ++mailbox.worldsDone;
        mailbox.changed.notify_one();
      }
    } catch (...) {
      // Set before taking the lock, so that the other threads give up as early as possible.
      failed = true;
      std::lock_guard lock(mailbox.mutex);
      // Only the first failure is kept.
      if (!mailbox.failure) mailbox.failure = std::current_exception();
    }
    // Reached after an error too; without this decrement the calling thread would wait for this
    // worker forever.
    std::lock_guard lock(mailbox.mutex);
    --mailbox.running;
    mailbox.changed.notify_one();
  };

  std::vector<std::thread> threads;
  // Set before the first thread starts, since a worker may finish and count itself off at once.
  mailbox.running = jobs;
  try {
    for (int j = 0; j < jobs; ++j) threads.emplace_back(work);
  } catch (...) {
    // No thread to be had: stop the ones already running before giving up.
    failed = true;
    for (auto& t : threads) t.join();
    throw;
  }

  TournamentOutcome outcome;
  std::uint64_t nextToHand = 0;
  std::vector<WorldRow> ready;
  bool running = true;
  // Rows go out in seed order as soon as their turn comes, so a long tournament keeps only
  // the few that finished ahead of a slower neighbour.
  while (running) {
    TournamentProgress progress;
    {
      std::unique_lock lock(mailbox.mutex);
      // Wakes for the next row in order or for the last worker's end, but not for rows that must
      // still wait their turn.
      mailbox.changed.wait_for(lock, kProgressInterval, [&] {
        return mailbox.running == 0 ||
               (!mailbox.finished.empty() && mailbox.finished.begin()->first == nextToHand);
      });
      // With indexes 0, 1 and 3 finished, this takes 0 and 1 and leaves 3 until 2 arrives. The map
      // is ordered by index, so looking at its first entry is enough.
      for (auto it = mailbox.finished.begin();
           it != mailbox.finished.end() && it->first == nextToHand;
           it = mailbox.finished.erase(it), ++nextToHand) {
        ready.push_back(it->second);
      }
      // Read under the same lock as the rows: once it is false, no worker can add another row.
      running = mailbox.running > 0;
      progress.worldsDone = mailbox.worldsDone;
    }
    progress.generationsDone = generationsDone.load(std::memory_order_relaxed);
    try {
      // Called without the lock, so that a slow callback does not hold up the workers.
      for (const WorldRow& row : ready) onRow(row);
    } catch (...) {
      failed = true;
      // The threads use this function's locals, and destroying a joinable thread ends the program,
      // so they are joined before the exception leaves.
      for (auto& t : threads) t.join();
      throw;
    }
    outcome.finished += ready.size();
    ready.clear();
    if (onProgress) onProgress(progress);
  }
  for (auto& t : threads) t.join();
  // With all threads joined, the mailbox can be read without its lock.
  if (mailbox.failure) std::rethrow_exception(mailbox.failure);

  // After a stop, what finished beyond a dropped world.
  for (const auto& [index, row] : mailbox.finished) onRow(row);
  outcome.finished += mailbox.finished.size();
  // If index 2 of 5 was dropped and the others finished, 4 < 5 marks the tournament as stopped. A
  // stop that comes after the last world is done does not count.
  outcome.stopped = outcome.finished < count;
  return outcome;
}

int AvailableProcessors() {
  cpu_set_t set;
  // Counts the processors this thread may run on, not those of the machine: bound to 4 of 16, it
  // gives 4. The fallback may report 0 when the number is unknown, hence the minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace kestrava::simcli
