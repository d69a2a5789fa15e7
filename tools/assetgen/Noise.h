#pragma once

#include <cstdint>

namespace kestrava::assetgen {

// Smooth pseudo-random fields from a fixed seed: the same seed gives the same pictures on
// every machine, so regenerating the assets reproduces the committed files.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : seed_(seed) {}

  // A lattice value in [0, 1] for one integer point.
  double Lattice(int x, int y) const;
  // Value noise in [0, 1], smoothly interpolated between lattice points one unit apart.
  double Value(double x, double y) const;
  // Fractal sum of `octaves` layers of value noise, roughly in [-1, 1].
  double Fractal(double x, double y, int octaves) const;

 private:
  std::uint32_t seed_;
};

}  // namespace kestrava::assetgen
