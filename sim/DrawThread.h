#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "DrawSource.h"

namespace kestrava {

// The draws made on a thread of their own, a few buffers ahead of the sweep, for when a core
// is free: the chain of seeds does not depend on what the sweep does with it. Each buffer
// begins with the last kOverlap positions of the one before, so that the sweep moves on to the
// next from any position where it would refill its own. Between sweeps the stream goes on
// where the last one stopped, and starts again from a seed that does not follow it.
class DrawThread final : public DrawSource {
 public:
  static constexpr int kBuffers = 8;
  static constexpr int kOverlap = (DrawAhead::kCapacity - DrawAhead::kRefillAt + 63) & ~63;
  static_assert(kOverlap < DrawAhead::kCapacity);

  explicit DrawThread(DrawAhead::Vectors vectors);
  ~DrawThread() override;

  const DrawAhead& Start(std::uint32_t seed, int& at) override;
  const DrawAhead& Next(int& at) override;
  void Pause(int at) override { parked_ = at; }

  // Whether the buffers are made on a thread of their own: false when none could be started,
  // and then they are made by Next.
  bool OwnThread() const { return producer_.joinable(); }

 private:
  DrawAhead& Buffer(std::uint64_t n) { return *buffers_[n % kBuffers]; }
  void Make(std::uint64_t n);
  void Produce();
  void StopProducing();
  void WaitUntilMade(std::uint64_t n);

  std::array<std::unique_ptr<DrawAhead>, kBuffers> buffers_;
  // Read by the sweep's thread only.
  std::uint64_t current_ = 0;  // the buffer the sweep reads
  int parked_ = -1;            // where the last sweep stopped in it; -1 before the first

  // Buffers are numbered from the last start; buffer n lies in buffers_[n % kBuffers].
  std::atomic<std::uint64_t> made_{0};      // buffers 0 .. made_ - 1 are ready
  std::atomic<std::uint64_t> released_{0};  // buffers below released_ may be made again
  std::atomic<bool> stop_{false};
  // Set by a thread about to wait, so that the other notifies only then.
  std::atomic<bool> producerWaits_{false};
  std::atomic<bool> sweepWaits_{false};
  std::mutex mutex_;
  std::condition_variable wakeProducer_;
  std::condition_variable wakeSweep_;
  std::thread producer_;
};

}  // namespace kestrava
