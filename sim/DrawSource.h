#pragma once

#include <cstdint>

#include "DrawAhead.h"

namespace kestrava {

// Where a sweep takes its draws from: buffers of DrawAhead's shape, one after another, each
// going on where the last one was left.
class DrawSource {
 public:
  DrawSource() = default;
  DrawSource(const DrawSource&) = delete;
  DrawSource& operator=(const DrawSource&) = delete;
  virtual ~DrawSource() = default;

  // The buffer whose position `at` holds `seed`, the seed after the last draw consumed.
  virtual const DrawAhead& Start(std::uint32_t seed, int& at) = 0;
  // The buffer that goes on from position `at` (DrawAhead::kRefillAt or beyond) of the last
  // one; `at` becomes that draw's position in it. The last one is not read again.
  virtual const DrawAhead& Next(int& at) = 0;
  // The sweep stopped at position `at` of the last buffer given.
  virtual void Pause(int at) = 0;
};

// The draws made on the sweep's thread: one buffer, refilled in place.
class DrawsHere final : public DrawSource {
 public:
  explicit DrawsHere(DrawAhead::Vectors vectors) : draws_(vectors) {}

  const DrawAhead& Start(std::uint32_t seed, int& at) override {
    // A sweep that starts where the last one stopped goes on in its buffer: the draws after
    // that position are the ones this seed makes.
    if (paused_ >= 0 && draws_.SeedAt(paused_) == seed) {
      at = paused_;
    } else {
      draws_.Reset(seed);
      at = 0;
    }
    paused_ = -1;
    return draws_;
  }
  const DrawAhead& Next(int& at) override {
    at = draws_.Refill(at);
    return draws_;
  }
  void Pause(int at) override { paused_ = at; }

 private:
  DrawAhead draws_;
  int paused_ = -1;  // where the last sweep stopped, -1 while one runs or before the first
};

}  // namespace kestrava
