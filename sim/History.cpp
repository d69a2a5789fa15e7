/*
 * Records what happens to a world so that earlier generations can be rebuilt by restoring a packed
 * checkpoint and running forward. Player changes arrive through the world's observer and are
 * appended in generation order; one made behind the end first cuts off the later history. Step
 * either extends the story or replays it, putting recorded changes back as it passes them. While
 * the history itself alters the world, a flag silences the observer. Checkpoints stay sorted by
 * generation with the start first, which the binary searches depend on, and are thinned by age and
 * memory use.
 */
#include "History.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "RasterPack.h"

namespace kestrava {
namespace {

// Checkpoints this old are kept one in sixteen spacings: age / 16 generations apart.
constexpr std::int64_t kAgePerSpacing = 16;

}  // namespace

History::History(World& world, HistoryLimits limits) : world_(world), limits_(limits) {
  // SpacingAt clamps between these two, and the near spacing is a divisor in AfterNewGeneration,
  // so zero cannot be let through.
  if (limits_.nearSpacing < 1 || limits_.farSpacing < limits_.nearSpacing)
    throw std::invalid_argument("history: the far spacing must be at least the near one");
  Begin();
  world_.SetObserver([this](const WorldChange& change) { Observe(change); });
}

// The observer holds a pointer to this object, so it must be gone before the object is.
History::~History() { world_.SetObserver({}); }

void History::Begin() {
  startMap_ = world_.Map();
  startState_ = world_.State();
  end_ = startState_.generation;
  lastDropped_ = 0;
  ++cuts_;
  lastCutAt_ = end_;
  changes_.clear();
  checkpoints_.clear();
  checkpointBytes_ = 0;
  adoptedEnd_.reset();
  strayedAt_.reset();
  censusKnown_ = true;
  Checkpoint first{end_, startState_, world_.LatestCensus(), PackRaster(startMap_)};
  // The size is read before the move on the next line empties the packed map.
  checkpointBytes_ += first.packedMap.size();
  checkpoints_.push_back(std::move(first));
}

void History::Adopt(Raster startMap, const RunState& startState,
                    std::vector<RecordedChange> changes) {
  const std::int64_t end = world_.Generation();
  if (startState.generation > end || startMap.Width() != world_.Map().Width() ||
      startMap.Height() != world_.Map().Height())
    throw std::invalid_argument("history: a story must begin on a map of the world's size, at " +
                                std::to_string(end) + " or before");
  // Only the range is checked here. The changes must already be in generation order, because
  // ApplyChangesAt finds them by binary search.
  for (const RecordedChange& c : changes) {
    if (c.generation < startState.generation || c.generation > end)
      throw std::invalid_argument("history: a change at generation " +
                                  std::to_string(c.generation) + " lies outside the story, " +
                                  std::to_string(startState.generation) + " to " +
                                  std::to_string(end));
  }
  // Runs only once the arguments have passed, so a rejected story leaves the present history
  // untouched.
  Begin();
  // Begin has just recorded the world as it stands, and that record is kept in place of the given
  // map and changes.
  if (startState.generation == end) return;  // nothing to go back to
  Checkpoint last{end, world_.State(), world_.LatestCensus(), PackRaster(world_.Map()), false};
  startMap_ = std::move(startMap);
  startState_ = startState;
  changes_ = std::move(changes);
  checkpoints_.clear();
  Checkpoint first{startState_.generation, startState_, Census{}, PackRaster(startMap_)};
  checkpointBytes_ = first.packedMap.size() + last.packedMap.size();
  checkpoints_.push_back(std::move(first));
  checkpoints_.push_back(std::move(last));
  adoptedEnd_ = end;
  censusKnown_ = false;
  // Begun anew from the adopted start: a copy of the story knows none of it.
  lastCutAt_ = startState_.generation;
}

void History::Observe(const WorldChange& change) {
  // Covers both Restore and ApplyChangesAt. Without it, a restore would arrive as a replacement
  // and clear the very checkpoints being restored from.
  if (replaying_) return;
  if (change.kind == WorldChange::Kind::Replaced) {
    Begin();
    return;
  }
  lastDropped_ = 0;
  if (change.generation < end_) DropAfter(change.generation);
  RecordedChange recorded{change.generation, change.kind, {}, {}};
  if (change.kind == WorldChange::Kind::Switches) recorded.switches = world_.CurrentSwitches();
  recorded.pixels.assign(change.pixels.begin(), change.pixels.end());
  changes_.push_back(std::move(recorded));
  // The adopted end holds the world after every change made at its generation.
  if (adoptedEnd_ == change.generation) {
    Checkpoint& end = AdoptedEnd();
    end.state = world_.State();
    checkpointBytes_ -= end.packedMap.size();
    end.packedMap = PackRaster(world_.Map());
    checkpointBytes_ += end.packedMap.size();
  }
}

void History::DropAfter(std::int64_t g) {
  // With the end at 500 and a change made at 320, 180 generations are dropped and 320 becomes the
  // end.
  lastDropped_ = end_ - g;
  end_ = g;
  ++cuts_;
  lastCutAt_ = g;
  if (adoptedEnd_ && *adoptedEnd_ > g) adoptedEnd_.reset();
  std::erase_if(changes_, [g](const RecordedChange& c) { return c.generation > g; });
  // A checkpoint at g was taken before the changes made at g, which stay: it still holds.
  while (checkpoints_.back().generation > g) {
    checkpointBytes_ -= checkpoints_.back().packedMap.size();
    checkpoints_.pop_back();
  }
}

bool History::Step() {
  // Read before the world steps, since the step moves the generation being compared.
  const bool along = world_.Generation() < end_;
  const bool censusDue = world_.Step();
  censusKnown_ = true;
  if (watcher_) watcher_(world_);
  if (along) {
    AlongTheHistory();
    // The order matters: ordinary checkpoints hold the world before its generation's changes,
    // while the adopted end holds it after them, so it is compared last.
    ApplyChangesAt(world_.Generation());
    CheckTheAdoptedEnd();
  } else {
    // The end moves first because thinning measures each checkpoint's age from it.
    end_ = world_.Generation();
    AfterNewGeneration();
  }
  return censusDue;
}

// A generation rebuilt where the history has no checkpoint yet (an adopted story's) leaves the
// one a running history would have left there.
void History::AlongTheHistory() {
  const std::int64_t g = world_.Generation();
  // From start 0 to end 10000, generation 4096 has age 5904 and spacing 512, which divides it, so
  // it gets a checkpoint; 4160 leaves 64 over and gets none.
  if ((g - Start()) % SpacingAt(end_ - g) != 0) return;
  const auto at = std::lower_bound(
      checkpoints_.begin(), checkpoints_.end(), g,
      [](const Checkpoint& c, std::int64_t generation) { return c.generation < generation; });
  // Going over the same stretch again must not store a second checkpoint for one generation.
  if (at != checkpoints_.end() && at->generation == g) return;
  Add(at, Checkpoint{g, world_.State(), world_.LatestCensus(), PackRaster(world_.Map())});
  KeepWithinBudget();
}

History::Checkpoint& History::AdoptedEnd() {
  return *std::lower_bound(
      checkpoints_.begin(), checkpoints_.end(), *adoptedEnd_,
      [](const Checkpoint& c, std::int64_t generation) { return c.generation < generation; });
}

void History::CheckTheAdoptedEnd() {
  if (adoptedEnd_ != world_.Generation()) return;
  Checkpoint& end = AdoptedEnd();
  if (end.verified) return;
  if (end.state == world_.State() && end.packedMap == PackRaster(world_.Map())) {
    // A match also supplies the census, which was not trusted until a rebuild had counted it.
    end.verified = true;
    end.census = world_.LatestCensus();
  } else if (!strayedAt_) {
    strayedAt_ = end.generation;
  }
}

void History::ApplyChangesAt(std::int64_t g) {
  replaying_ = true;
  try {
    auto it = std::lower_bound(
        changes_.begin(), changes_.end(), g,
        [](const RecordedChange& c, std::int64_t generation) { return c.generation < generation; });
    for (; it != changes_.end() && it->generation == g; ++it) {
      if (it->kind == WorldChange::Kind::Switches) {
        world_.SetSwitches(it->switches);
      } else {
        world_.Paint(it->pixels);
      }
    }
  } catch (...) {
    // Left set, the flag would keep later player changes from being recorded.
    replaying_ = false;
    throw;
  }
  replaying_ = false;
}

void History::AfterNewGeneration() {
  const std::int64_t g = world_.Generation();
  if ((g - Start()) % limits_.nearSpacing != 0) return;
  Add(checkpoints_.end(),
      Checkpoint{g, world_.State(), world_.LatestCensus(), PackRaster(world_.Map())});
  KeepWithinBudget();
}

void History::Add(std::vector<Checkpoint>::iterator at, Checkpoint checkpoint) {
  checkpointBytes_ += checkpoint.packedMap.size();
  checkpoints_.insert(at, std::move(checkpoint));
}

void History::KeepWithinBudget() {
  Thin();
  // Over the budget, the old checkpoints thin out first, then the recent ones. Past the
  // length of the history a wider spacing drops nothing more.
  while (Bytes() > limits_.budgetBytes) {
    // For a history 1000 long with spacings 64 and 512, the far one goes to 1024, then the near
    // one doubles up to 1024, and then the loop gives up even if still over budget. The widened
    // limits stay for later generations.
    if (limits_.farSpacing <= end_ - Start()) {
      limits_.farSpacing *= 2;
    } else if (limits_.nearSpacing < limits_.farSpacing) {
      limits_.nearSpacing *= 2;
    } else {
      break;
    }
    Thin();
  }
}

std::int64_t History::SpacingAt(std::int64_t age) const {
  // With limits 64 and 512, age 1000 gives 62, rounded up to 64; age 3000 gives 187, rounded to
  // 256; age 10000 gives 625, rounded to 1024 and clamped to 512.
  const auto wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(age / kAgePerSpacing, 1));
  const auto spacing = static_cast<std::int64_t>(std::bit_ceil(wanted));
  return std::clamp(spacing, limits_.nearSpacing, limits_.farSpacing);
}

// Spacings are powers of two times the near one, and grow with age, so a checkpoint dropped
// is never wanted again.
void History::Thin() {
  std::erase_if(checkpoints_, [&](const Checkpoint& c) {
    // These stay whatever the spacing. Lookups rely on the start being there to step back to.
    if (c.generation == Start() || c.generation == end_ || c.generation == adoptedEnd_)
      return false;
    const std::int64_t spacing = SpacingAt(end_ - c.generation);
    if ((c.generation - Start()) % spacing == 0) return false;
    checkpointBytes_ -= c.packedMap.size();
    return true;
  });
}

void History::Restore(const Checkpoint& checkpoint) {
  replaying_ = true;
  try {
    world_.Replace(UnpackRaster(checkpoint.packedMap), checkpoint.state, checkpoint.census);
  } catch (...) {
    replaying_ = false;
    throw;
  }
  replaying_ = false;
  censusKnown_ = checkpoint.verified;
  // Brings the world to the state after this generation's changes, as a step arriving here would.
  ApplyChangesAt(checkpoint.generation);
}

std::vector<History::Checkpoint>::const_iterator History::NearestAtOrBefore(std::int64_t g) const {
  if (g < Start() || g > end_)
    throw std::out_of_range("generation " + std::to_string(g) + " is outside the history, " +
                            std::to_string(Start()) + " to " + std::to_string(end_));
  const auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), g,
      [](std::int64_t generation, const Checkpoint& c) { return generation < c.generation; });
  // The range check and the checkpoint at the start ensure there is an element before this one.
  return std::prev(after);
}

// Going on from where the world is costs less than a restore when it is nearer. An adopted end
// not yet reached is run to instead when it is a spacing away at most, so that it is checked.
std::optional<std::int64_t> History::SetOutPoint(std::int64_t g) const {
  auto nearest = NearestAtOrBefore(g);
  const std::int64_t now = world_.Generation();
  // With an unverified end at 1000, the checkpoint before it at 640 and the world at 700, the 300
  // generations left fit within a far spacing of 512, so the world runs on and the end gets
  // checked. From 100 it would be restored directly.
  if (!nearest->verified && nearest != checkpoints_.begin() && now < nearest->generation &&
      now >= std::prev(nearest)->generation && nearest->generation - now <= limits_.farSpacing)
    --nearest;
  // For target 750 and a checkpoint at 640, a world at 700 goes on for 50 steps instead of 110.
  if (now <= g && now >= nearest->generation) return std::nullopt;
  return nearest->generation;
}

std::int64_t History::StepsTo(std::int64_t g) const {
  // Gives the same count before and after SetOutFor, which only moves the world to the point
  // counted from.
  return g - SetOutPoint(g).value_or(world_.Generation());
}

void History::SetOutFor(std::int64_t g) {
  if (const auto from = SetOutPoint(g)) Restore(*NearestAtOrBefore(*from));
}

void History::GoTo(std::int64_t g) {
  // An out-of-range target throws here, before the world is touched.
  SetOutFor(g);
  while (world_.Generation() < g) Step();
}

std::size_t History::Bytes() const {
  // The packed maps come from a running total, so whatever adds, replaces or erases a checkpoint
  // must adjust it.
  std::size_t bytes = checkpointBytes_ + checkpoints_.size() * sizeof(Checkpoint) +
                      changes_.size() * sizeof(RecordedChange);
  for (const RecordedChange& c : changes_) bytes += c.pixels.size() * sizeof(PixelWrite);
  return bytes;
}

}  // namespace kestrava
