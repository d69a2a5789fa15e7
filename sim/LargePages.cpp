#include "LargePages.h"

#include <cstdint>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#define KESTRAVA_LARGE_PAGES 1
#else
// AddressSanitizer watches the bounds of what operator new gives, not of a mapping of our own.
#define KESTRAVA_LARGE_PAGES 0
#endif

namespace kestrava {

#if KESTRAVA_LARGE_PAGES
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t WholeLargePages(std::size_t bytes) {
  return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

}  // namespace
#endif

void* AllocateLarge(std::size_t bytes) {
#if KESTRAVA_LARGE_PAGES
  if (bytes >= kLargeFrom) {
    if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();  // no room to round up
    const std::size_t size = WholeLargePages(bytes);
    // Mapped with room to start on a page boundary; the room is given back.
    void* const mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + kLargePage;
    if (end > aligned + size)
      ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    // A hint: where the kernel has no such pages, or is told to use none, the memory comes in
    // small pages as before.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  return ::operator new(bytes);
}

void FreeLarge(void* memory, [[maybe_unused]] std::size_t bytes) noexcept {
#if KESTRAVA_LARGE_PAGES
  if (bytes >= kLargeFrom) {
    ::munmap(memory, WholeLargePages(bytes));
    return;
  }
#endif
  ::operator delete(memory);
}

}  // namespace kestrava
