#include "BuiltInMap.h"

// The file's bytes as they are, in read-only data. KESTRAVA_BUILT_IN_MAP is its path.
asm(R"(.pushsection .rodata.kestrava_built_in_map, "a"
.balign 16
.globl kestrava_built_in_map_begin
.hidden kestrava_built_in_map_begin
kestrava_built_in_map_begin:
.incbin ")" KESTRAVA_BUILT_IN_MAP R"("
.globl kestrava_built_in_map_end
.hidden kestrava_built_in_map_end
kestrava_built_in_map_end:
.balign 8
.globl kestrava_built_in_map_size
.hidden kestrava_built_in_map_size
kestrava_built_in_map_size:
.quad kestrava_built_in_map_end - kestrava_built_in_map_begin
.popsection
)");

extern "C" {
extern const std::uint8_t kestrava_built_in_map_begin[];
extern const std::uint64_t kestrava_built_in_map_size;
}

namespace kestrava::simcli {

std::span<const std::uint8_t> BuiltInMapBytes() {
  return {kestrava_built_in_map_begin, kestrava_built_in_map_size};
}

}  // namespace kestrava::simcli
