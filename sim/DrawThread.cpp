#include "DrawThread.h"

#include <chrono>
#include <system_error>

#if defined(__unix__)
#include <pthread.h>
#include <signal.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrava {
namespace {

// Where buffer n + 1 takes its first position from in buffer n.
constexpr int kTakenFrom = DrawAhead::kCapacity - DrawThread::kOverlap;
static_assert(kTakenFrom % 64 == 0 && kTakenFrom <= DrawAhead::kRefillAt);

// How the producer waits for a buffer to make while a run goes on; after that it sleeps until
// the sweep takes one.
constexpr auto kPollEvery = std::chrono::microseconds(50);
constexpr int kPolls = 40;

void SpinPause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

}  // namespace

DrawThread::DrawThread(DrawAhead::Vectors vectors) {
  for (auto& b : buffers_) b = std::make_unique<DrawAhead>(vectors);
}

DrawThread::~DrawThread() { StopProducing(); }

void DrawThread::Make(std::uint64_t n) { Buffer(n).ContinueFrom(Buffer(n - 1), kTakenFrom); }

const DrawAhead& DrawThread::Start(std::uint32_t seed, int& at) {
  if (parked_ >= 0 && Buffer(current_).SeedAt(parked_) == seed) {
    at = parked_;
    return Buffer(current_);
  }
  StopProducing();
  buffers_[0]->Reset(seed);
  current_ = 0;
  made_.store(1);
  released_.store(0);
  stop_.store(false);
#if defined(__unix__)
  // The producer takes no signals: a handler that stops a run belongs on the threads that look
  // for what it sets. The new thread starts with the mask of the one that makes it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
#endif
  try {
    producer_ = std::thread([this] { Produce(); });
  } catch (const std::system_error&) {
    // No thread to be had: Next makes each buffer when it is needed.
  }
#if defined(__unix__)
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
  at = parked_ = 0;
  return *buffers_[0];
}

const DrawAhead& DrawThread::Next(int& at) {
  const std::uint64_t next = current_ + 1;
  if (!OwnThread()) {
    Make(next);
    made_.store(next + 1, std::memory_order_relaxed);
  } else if (made_.load(std::memory_order_acquire) <= next) {
    WaitUntilMade(next);
  }
  at -= kTakenFrom;
  current_ = next;
  released_.store(next);  // the buffer before is not read again
  if (producerWaits_.load()) {
    std::lock_guard lock(mutex_);
    wakeProducer_.notify_one();
  }
  return Buffer(next);
}

void DrawThread::WaitUntilMade(std::uint64_t n) {
  // The producer is far faster than the sweep: a wait is short, but may be the whole of a
  // buffer just after a start.
  for (int spin = 0; spin < 4096; ++spin) {
    if (made_.load(std::memory_order_acquire) > n) return;
    SpinPause();
  }
  std::unique_lock lock(mutex_);
  sweepWaits_.store(true);
  wakeProducer_.notify_one();  // costs nothing here, and no lost wake can hold both threads
  wakeSweep_.wait(lock, [&] { return made_.load() > n; });
  sweepWaits_.store(false);
}

void DrawThread::Produce() {
  int idle = 0;  // looks in a row that found every buffer still unread
  while (!stop_.load(std::memory_order_relaxed)) {
    const std::uint64_t made = made_.load(std::memory_order_relaxed);  // written here only
    if (made - released_.load(std::memory_order_acquire) >= kBuffers) {
      // While a run goes on the sweep takes a buffer every few tens of microseconds: a short
      // sleep finds one free and costs the sweep nothing, where a wake would cost it a system
      // call. Only a run that has stopped is waited for.
      if (++idle <= kPolls) {
        std::this_thread::sleep_for(kPollEvery);
        continue;
      }
      std::unique_lock lock(mutex_);
      producerWaits_.store(true);
      // The flag before the look at released_, and the sweep's store to released_ before its
      // look at the flag: one of the two sees the other, so no wake is lost.
      wakeProducer_.wait(lock, [&] { return stop_.load() || made - released_.load() < kBuffers; });
      producerWaits_.store(false);
      continue;
    }
    idle = 0;
    Make(made);
    made_.store(made + 1);
    if (sweepWaits_.load()) {
      std::lock_guard lock(mutex_);
      wakeSweep_.notify_one();
    }
  }
}

void DrawThread::StopProducing() {
  if (!producer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  wakeProducer_.notify_one();
  producer_.join();
}

}  // namespace kestrava
