// Any text is either a run state or refused with RunStateError; a state read writes back as a
// text that reads as the same state, so no program writes a state it would refuse.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RunState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const kestrava::RunState state = kestrava::ParseRunState(text);
    if (!(kestrava::ParseRunState(kestrava::RunStateText(state)) == state)) std::abort();
  } catch (const kestrava::RunStateError& e) {
    // Messages show a file's bytes escaped: nothing but printable ASCII.
    for (const char c : std::string_view(e.what())) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
        std::abort();
    }
  }
  return 0;
}
