/*
 * Hands copies of the raster from the run to one worker thread that encodes and writes them. After
 * fills a bounded queue and WriteQueued empties it, with mutex_ guarding the queue, the flags and
 * the stored failure, and changed_ announcing every change to them. Call Finish before destruction
 * to learn of a failed write, since the destructor joins the worker without reporting one.
 */
#include "FrameWriter.h"

#include <filesystem>
#include <system_error>

#include "Files.h"
#include "Png.h"

namespace kestrava::simcli {
namespace {

// Frames waiting for the writer; each holds a copy of the raster.
constexpr std::size_t kMaxQueued = 3;

static_assert(std::numeric_limits<std::int32_t>::digits10 + 1 == kFrameNumberDigits);

}  // namespace

FrameWriter::FrameWriter(std::string folder, std::int64_t every, std::int64_t generations)
    : folder_(std::move(folder)), every_(every) {
  if (generations > kMaxFrameGeneration)
    throw IoError(folder_ + ": frame numbers have room for " + std::to_string(kMaxFrameGeneration) +
                  " generations at most");
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (!std::filesystem::is_directory(folder_))
    throw IoError(folder_ + ": cannot create the frames folder" +
                  (ec ? ": " + ec.message() : ": a file of that name is in the way"));
  // Started last, once the folder is known to exist: a constructor that throws after this would
  // destroy a joinable thread and end the program.
  worker_ = std::thread([this] { WriteQueued(); });
}

FrameWriter::~FrameWriter() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void FrameWriter::After(std::int64_t generation, const Raster& map) {
  if (generation % every_ != 0) return;
  std::unique_lock lock(mutex_);
  // A failure also ends the wait, because the worker stops taking frames after one and a full
  // queue would block the run forever.
  changed_.wait(lock, [this] { return queue_.size() < kMaxQueued || failure_; });
  RethrowFailure();
  queue_.emplace_back(generation, map);
  lock.unlock();
  changed_.notify_all();
}

void FrameWriter::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
  RethrowFailure();
}

void FrameWriter::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void FrameWriter::WriteQueued() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
    // Closing alone does not end the loop while frames are queued, so the destructor still lets
    // them be written.
    if (queue_.empty() || failure_) return;
    auto [generation, map] = std::move(queue_.front());
    queue_.pop_front();
    // Set before the lock is released, so Finish does not take an empty queue for finished work
    // while this frame is being written.
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
    std::exception_ptr failure;
    try {
      WriteFileAtomically((std::filesystem::path(folder_) / FrameName(generation)).string(),
                          WritePng(map, PngEffort::Fast));
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (failure) failure_ = failure;
    changed_.notify_all();
  }
}

std::string FrameWriter::FrameName(std::int64_t generation) {
  // Generation 11 becomes "frame-0000000011.png", padded to ten digits.
  std::string number = std::to_string(generation);
  if (static_cast<int>(number.size()) < kFrameNumberDigits)
    number.insert(0, static_cast<std::size_t>(kFrameNumberDigits) - number.size(), '0');
  return "frame-" + number + ".png";
}

}  // namespace kestrava::simcli
