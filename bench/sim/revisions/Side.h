// One revision's fast sweep on its own copy of the world map, behind an interface free of the
// project's namespace: each revision is compiled into a namespace of its own, and the driver
// holds one of each.
#pragma once

#include <cstdint>
#include <memory>

struct Side {
  virtual ~Side() = default;
  virtual void Generation() = 0;
  virtual std::uint32_t Seed() const = 0;
};

// Defined by Side.cpp compiled once as the first side and once as the second.
std::unique_ptr<Side> MakeFirstSide();
std::unique_ptr<Side> MakeSecondSide();
