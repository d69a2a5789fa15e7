/*
 * Refuses a number of worlds that would not fit in memory. CheckWorldsFitInMemory asks
 * AvailableMemory first and lets the request pass when that gives nothing; otherwise it builds and
 * runs one real world through BytesOfOneWorld and multiplies its size. The readings come from
 * /proc.
 */
#include "WorldMemory.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Files.h"
#include "World.h"

namespace kestrava::simcli {
namespace {

std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Rounds up, so 1048577 bytes print as 2.
std::string Mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

std::uint64_t BytesOfOneWorld(const Raster& map, SweepKind sweep) {
  const std::uint64_t before = ResidentBytes();
  std::uint64_t grown = 0;
  {
    World world(map, RunState{1, 0, 0, {}}, sweep);
    // Pages count as resident only once touched, so a generation runs before the reading, which
    // must come before the block's end destroys the world.
    world.Step();
    grown = ResidentBytes() - std::min(before, ResidentBytes());
  }
  // Pages the process already held can be reused without growth, hence the floor: 3000 for 1000
  // map bytes.
  return std::max<std::uint64_t>(grown, 3 * std::uint64_t{map.Bytes().size()});
}

std::optional<std::uint64_t> AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t kibibytes = 0;
    if (fields >> key >> kibibytes && key == "MemAvailable:") return kibibytes * 1024;
  }
  return std::nullopt;
}

void CheckWorldsFitInMemory(const Raster& map, SweepKind sweep, std::uint64_t worlds,
                            const std::string& mapName) {
  const auto available = AvailableMemory();
  if (!available) return;
  const std::uint64_t each = BytesOfOneWorld(map, sweep);
  if (worlds * each <= *available) return;
  // Rounds down: 10 GiB available at 3 GiB each gives 3.
  const std::uint64_t fit = *available / each;
  throw IoError(mapName + ": " + std::to_string(worlds) + " worlds at once need about " +
                Mebibytes(worlds * each) + " MiB (" + Mebibytes(each) +
                " MiB each), more than the " + Mebibytes(*available) +
                " MiB of memory available; " +
                (fit > 0 ? "give --jobs " + std::to_string(fit) + " or fewer"
                         : "not even one world of this map fits"));
}

}  // namespace kestrava::simcli
