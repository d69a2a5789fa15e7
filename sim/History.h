#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Raster.h"
#include "RunState.h"
#include "World.h"

namespace kestrava {

// A change the player made, with the count of generations run when it was made: it takes
// effect from the next generation on.
struct RecordedChange {
  std::int64_t generation = 0;
  WorldChange::Kind kind = WorldChange::Kind::Switches;
  Switches switches;               // for Switches: the switches from then on
  std::vector<PixelWrite> pixels;  // for Pixels: the new colours, in the order written

  friend bool operator==(const RecordedChange&, const RecordedChange&) = default;
};

// How much a history may keep. Checkpoints come every `nearSpacing` generations and grow
// sparser further back, one every `farSpacing` at most; when the checkpoints pass
// `budgetBytes`, the far spacing doubles, and once it spans the history, the near one. Rebuilding a
// generation runs at most one spacing of generations from the checkpoint before it.
struct HistoryLimits {
  std::size_t budgetBytes = std::size_t{64} << 20;
  std::int64_t nearSpacing = 64;
  std::int64_t farSpacing = 512;
};

// Everything that decides a game from where it began: the starting raster and state, every
// change from outside its generations with the generation it took effect at, and packed
// checkpoints of the world, so that any generation since the start can be rebuilt exactly.
// It watches one world (as its observer) for the whole of its life; another raster put in
// the world's place begins a new history.
class History {
 public:
  explicit History(World& world, HistoryLimits limits = {});
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // A story told elsewhere (a save's): it began at `startMap` in `startState`, with `changes`
  // on the way, and ends on the world as it stands now. Nothing is run: the start and the end
  // are the first checkpoints, and the generations between are rebuilt when they are first
  // asked for, leaving checkpoints behind as a running history does. Until a rebuild reaches
  // the end, the story is taken on trust: StrayedAt says where it proved false.
  void Adopt(Raster startMap, const RunState& startState, std::vector<RecordedChange> changes);

  // One generation on: along the recorded history (its changes included) where the world is
  // behind the history's end, a new generation otherwise. True when the census is due.
  bool Step();
  // The world as it was at generation `g`, from the start to the end of the history, with
  // the changes made at `g` applied and that generation's census. Later history is kept until
  // a change drops it.
  void GoTo(std::int64_t g);
  // GoTo in steps, for a caller that shows progress: puts the world where the way to `g`
  // begins (the nearest checkpoint before it, or the world itself where that is nearer), from
  // which StepsTo(g) calls of Step reach it.
  void SetOutFor(std::int64_t g);
  std::int64_t StepsTo(std::int64_t g) const;

  // Told of every generation swept, new or along the history, before the changes made at it.
  void WatchSweeps(std::function<void(const World&)> watcher) { watcher_ = std::move(watcher); }
  // The first generation at which a rebuilt adopted story differed from the end it was given
  // (picture or state), if one has.
  std::optional<std::int64_t> StrayedAt() const { return strayedAt_; }
  // False while the world stands on an adopted end whose census no rebuild has yet counted.
  bool CensusKnown() const { return censusKnown_; }

  std::int64_t Start() const { return startState_.generation; }
  std::int64_t End() const { return end_; }
  const Raster& StartMap() const { return startMap_; }
  const RunState& StartState() const { return startState_; }
  const std::vector<RecordedChange>& Changes() const { return changes_; }
  // A change made behind the end drops what came after it, as an edit after undo drops the
  // redo list: how many generations the last such change dropped (0 for none).
  std::int64_t LastDropped() const { return lastDropped_; }
  // Every cut of the story counts one: a drop, and a new beginning, an adopted story's too
  // (which cuts it to its start). `LastCutAt` is the end the last cut left. What keeps a copy of
  // the story (the census chart) cuts its copy to match; a later cut before it looks again never
  // lies after an earlier one, since the world goes back no further than the end.
  std::uint64_t Cuts() const { return cuts_; }
  std::int64_t LastCutAt() const { return lastCutAt_; }
  std::size_t CheckpointCount() const { return checkpoints_.size(); }
  // The memory the checkpoints and changes hold.
  std::size_t Bytes() const;

 private:
  struct Checkpoint {
    std::int64_t generation;
    RunState state;
    Census census;  // of the generation it was taken after, for the census shown there
    std::vector<std::uint8_t> packedMap;
    // An adopted end is the world after the changes made at its generation, and holds until a
    // rebuild reaches it and finds the same world there.
    bool verified = true;
  };

  void Begin();
  void Observe(const WorldChange& change);
  void DropAfter(std::int64_t g);
  void AfterNewGeneration();
  void AlongTheHistory();
  void CheckTheAdoptedEnd();
  Checkpoint& AdoptedEnd();
  void Add(std::vector<Checkpoint>::iterator at, Checkpoint checkpoint);
  void KeepWithinBudget();
  std::vector<Checkpoint>::const_iterator NearestAtOrBefore(std::int64_t g) const;
  // The checkpoint a way to `g` begins at, or none to go on from where the world stands.
  std::optional<std::int64_t> SetOutPoint(std::int64_t g) const;
  void Thin();
  std::int64_t SpacingAt(std::int64_t age) const;
  void ApplyChangesAt(std::int64_t g);
  void Restore(const Checkpoint& checkpoint);

  World& world_;
  HistoryLimits limits_;
  Raster startMap_;
  RunState startState_;
  std::int64_t end_ = 0;
  std::int64_t lastDropped_ = 0;
  std::uint64_t cuts_ = 0;
  std::int64_t lastCutAt_ = 0;
  std::vector<RecordedChange> changes_;  // in the order made, so by generation
  std::vector<Checkpoint> checkpoints_;  // by generation; the first is the start
  std::size_t checkpointBytes_ = 0;
  bool replaying_ = false;  // the history's own changes to the world are not recorded again
  std::optional<std::int64_t> adoptedEnd_;  // kept through thinning while the story stands
  std::optional<std::int64_t> strayedAt_;
  bool censusKnown_ = true;
  std::function<void(const World&)> watcher_;
};

}  // namespace kestrava
