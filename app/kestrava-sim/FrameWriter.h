#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Raster.h"

namespace kestrava::simcli {

// The raster every K generations as DIR/frame-000011.png, frame-000022.png, ..., written
// while the run goes on. Encoding a PNG takes longer than several sweeps, so frames are
// encoded and written on a thread of their own from copies of the raster; the run waits
// only when that thread is a few frames behind. Each frame goes under a temporary name
// first and is renamed, so a program watching the folder never sees half a picture.
class FrameWriter {
 public:
  // Creates the folder if needed; IoError if it cannot.
  FrameWriter(std::string folder, std::int64_t every, std::int64_t generations);
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Queues a frame if `generation` is one of every K. Throws the error of an earlier frame
  // that could not be written.
  void After(std::int64_t generation, const Raster& map);

  // Waits until every queued frame is written; throws the first error.
  void Finish();

  // The frame's file name: six digits at least, more only when the run is that long, so
  // the names sort in generation order.
  std::string FrameName(std::int64_t generation) const;

 private:
  void WriteQueued();
  void RethrowFailure();

  std::string folder_;
  std::int64_t every_;
  int digits_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::int64_t, Raster>> queue_;
  bool closing_ = false;
  bool busy_ = false;
  std::exception_ptr failure_;
  std::thread worker_;
};

}  // namespace kestrava::simcli
