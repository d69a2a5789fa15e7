#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Raster.h"

namespace kestrava::simcli {

// The most generations a snapshot's number has room for: the most a run may have.
inline constexpr std::int64_t kMaxSnapshotGeneration = std::numeric_limits<std::int32_t>::max();
// Digits in every snapshot's number, whatever the run's length, so that the snapshots of two
// runs in one folder sort together.
inline constexpr int kSnapshotNumberDigits = 10;

// A snapshot of the raster every K generations (--frames DIR) as DIR/frame-0000000011.png,
// frame-0000000022.png, ..., written while the run goes on. Encoding a PNG takes longer than
// several sweeps, so snapshots are encoded and written on a thread of their own from copies of
// the raster; the run waits only when that thread is a few snapshots behind. Each goes under a
// temporary name first (a hidden ".frame-....png.tmp-XXXXXX") and is renamed, so a program
// watching the folder never sees half a picture.
class SnapshotWriter {
 public:
  // Creates the folder if needed; IoError if it cannot. `generations` is the run's length,
  // at most kMaxSnapshotGeneration.
  SnapshotWriter(std::string folder, std::int64_t every, std::int64_t generations);
  ~SnapshotWriter();
  SnapshotWriter(const SnapshotWriter&) = delete;
  SnapshotWriter& operator=(const SnapshotWriter&) = delete;

  // Queues a snapshot if `generation` is one of every K. Throws the error of an earlier
  // snapshot that could not be written.
  void After(std::int64_t generation, const Raster& map);

  // Waits until every queued snapshot is written; throws the first error.
  void Finish();

  // The snapshot's file name, "frame-" and the generation in kSnapshotNumberDigits digits.
  static std::string SnapshotName(std::int64_t generation);

 private:
  void WriteQueued();
  void RethrowFailure();

  std::string folder_;
  std::int64_t every_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::int64_t, Raster>> queue_;
  bool closing_ = false;
  bool busy_ = false;
  std::exception_ptr failure_;
  std::thread worker_;
};

}  // namespace kestrava::simcli
