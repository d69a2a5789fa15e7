#pragma once

#include <cstddef>
#include <new>

namespace kestrava {

// Memory for the large buffers a run touches from end to end (the raster, the class map, a map
// file's bytes): on Linux in 2 MB pages where the kernel has them to give. On a virtual machine
// each 4 KB page touched for the first time can cost 10 µs, so a 1 MB buffer costs as much as
// several generations; a 2 MB page is one fault. Smaller requests, and other systems, get plain
// memory.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// Requests from this size on are given whole 2 MB pages.
inline constexpr std::size_t kLargeFrom = std::size_t{512} << 10;

template <typename T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

  template <typename U>
  friend bool operator==(const LargePageAllocator&, const LargePageAllocator<U>&) {
    return true;
  }
};

}  // namespace kestrava
