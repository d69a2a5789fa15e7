/*
 * Builds noise in three steps: Lattice hashes integer points with the seed, Value blends the four
 * corners around a point, and Fractal sums Value at doubling frequency and halving weight.
 */
#include "Noise.h"

#include <cmath>

namespace kestrava::assetgen {
namespace {

double Fade(double t) { return t * t * (3.0 - 2.0 * t); }

}  // namespace

double Noise::Lattice(int x, int y) const {
  // Unsigned arithmetic wraps, so negative coordinates and overflow are well defined.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed_ * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return h / 4294967295.0;
}

double Noise::Value(double x, double y) const {
  // Floor, not truncation, keeps cells continuous below zero: -0.25 falls in cell -1 with fraction
  // 0.75.
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = Fade(x - fx);
  const double ty = Fade(y - fy);
  const double top = Lattice(ix, iy) + (Lattice(ix + 1, iy) - Lattice(ix, iy)) * tx;
  const double bottom = Lattice(ix, iy + 1) + (Lattice(ix + 1, iy + 1) - Lattice(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

double Noise::Fractal(double x, double y, int octaves) const {
  double sum = 0.0;
  double amplitude = 1.0;
  double norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave is shifted so that the lattice points do not line up.
    sum += amplitude * (2.0 * Value(x + 17.3 * i, y - 9.1 * i) - 1.0);
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2.0;
    y *= 2.0;
  }
  // Three octaves weigh 1 + 0.5 + 0.25 = 1.75. `octaves` must be at least 1, or this divides zero
  // by zero.
  return sum / norm;
}

}  // namespace kestrava::assetgen
