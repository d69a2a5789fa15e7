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

// The highest generation a snapshot's number has room for.
inline constexpr std::int64_t kMaxSnapshotGeneration = std::numeric_limits<std::int32_t>::max();
// Digits in every snapshot's number, whatever the run's length, so that the snapshots of two
// runs in one folder sort together.
inline constexpr int kSnapshotNumberDigits = 10;

// A snapshot of the raster every K generations (--frames DIR) as DIR/frame-0000000011.png,
// frame-0000000022.png, ..., written while the run goes on. Frames are numbered by the world's
// own generation, so the frames of a save continued into the same folder follow the earlier
// ones; a frame already there is kept when it shows the same picture, and is an error when it
// shows another (the folder holds another game). Encoding a PNG takes longer than
// several sweeps, so snapshots are encoded and written on a thread of their own from copies of
// the raster; the run waits only when that thread is a few snapshots behind. Each goes under a
// temporary name first (a hidden ".frame-....png.tmp-XXXXXX") and is renamed, so a program
// watching the folder never sees half a picture.
class SnapshotWriter {
 public:
  // Creates the folder if needed; IoError if it cannot, or if `lastGeneration`, the world's
  // generation at the end of the run, is past kMaxSnapshotGeneration.
  SnapshotWriter(std::string folder, std::int64_t every, std::int64_t lastGeneration);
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
  void WriteFrame(std::int64_t generation, const Raster& map) const;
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
