/*
 * Writes frames on a worker thread fed by a short queue. After copies the raster into the queue,
 * WriteQueued takes frames out in order, and Finish waits for the last one. One mutex guards the
 * queue and the flags, and one condition variable signals every change, so each waiter tests its
 * own condition. An error on the worker is stored and thrown again in the caller's thread.
 */
#include "SnapshotWriter.h"

#include <filesystem>
#include <system_error>

#include "Files.h"
#include "MapFile.h"
#include "Png.h"

namespace kestrava::simcli {
namespace {

// Snapshots waiting for the writer; each holds a copy of the raster.
constexpr std::size_t kMaxQueued = 3;

// digits10 counts the digits that always fit, 9 for int32; the maximum, 2147483647, has one more.
static_assert(std::numeric_limits<std::int32_t>::digits10 + 1 == kSnapshotNumberDigits);

}  // namespace

SnapshotWriter::SnapshotWriter(std::string folder, std::int64_t every, std::int64_t lastGeneration)
    : folder_(std::move(folder)), every_(every) {
  if (lastGeneration > kMaxSnapshotGeneration)
    throw IoError(folder_ + ": frame numbers have room for generations up to " +
                  std::to_string(kMaxSnapshotGeneration) + "; this run ends at generation " +
                  std::to_string(lastGeneration));
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (!std::filesystem::is_directory(folder_))
    throw IoError(folder_ + ": cannot create the frames folder" +
                  (ec ? ": " + ec.message() : ": a file of that name is in the way"));
  // Started last: if the constructor threw after this, the destructor would not run, and
  // destroying a joinable thread ends the program.
  worker_ = std::thread([this] { WriteQueued(); });
}

SnapshotWriter::~SnapshotWriter() {
  {
    // Set under the lock, so that the worker cannot miss it between testing its condition and
    // going to sleep.
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SnapshotWriter::After(std::int64_t generation, const Raster& map) {
  if (generation % every_ != 0) return;
  std::unique_lock lock(mutex_);
  // A failure ends the wait too, since the worker has then stopped and would never make room.
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued || failure_; });
  RethrowFailure();
  queue_.emplace_back(generation, map);
  lock.unlock();
  changed_.notify_all();
}

void SnapshotWriter::Finish() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the worker removes a frame before writing it, and busy_ covers
  // that time.
  changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
  RethrowFailure();
}

void SnapshotWriter::RethrowFailure() {
  // failure_ is not cleared, so each later call throws it again.
  if (failure_) std::rethrow_exception(failure_);
}

void SnapshotWriter::WriteQueued() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
    // On closing, frames still queued are written first; after a failure they are dropped.
    if (queue_.empty() || failure_) return;
    auto [generation, map] = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // The lock is released while encoding, so that After can queue meanwhile. The error therefore
    // stays in a local until the lock is held again.
    lock.unlock();
    changed_.notify_all();
    std::exception_ptr failure;
    try {
      WriteFrame(generation, map);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (failure) failure_ = failure;
    changed_.notify_all();
  }
}

void SnapshotWriter::WriteFrame(std::int64_t generation, const Raster& map) const {
  const std::string path = (std::filesystem::path(folder_) / SnapshotName(generation)).string();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    // The same game played again writes the same picture; anything else is another game's.
    bool same = false;
    try {
      // A file that cannot be loaded counts as a different picture and is not overwritten.
      same = LoadMapFile(path) == map;
    } catch (const IoError&) {
    }
    if (same) return;
    throw IoError(path + ": already holds another picture of generation " +
                  std::to_string(generation) +
                  " (frames of another game); give --frames a folder of its own");
  }
  WriteFileAtomically(path, WritePng(map, PngEffort::Fast));
}

std::string SnapshotWriter::SnapshotName(std::int64_t generation) {
  std::string number = std::to_string(generation);
  if (static_cast<int>(number.size()) < kSnapshotNumberDigits)
    number.insert(0, static_cast<std::size_t>(kSnapshotNumberDigits) - number.size(), '0');
  return "frame-" + number + ".png";
}

}  // namespace kestrava::simcli
