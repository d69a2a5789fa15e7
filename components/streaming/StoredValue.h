#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kestrava {

// A name stored as a value: an event handler or an enumeration key.
struct Identifier {
  std::string name;
  friend bool operator==(const Identifier&, const Identifier&) = default;
};

// One property value of a stored description, as the stream holds it (see ValueCodes.h).
// Text is UTF-8; bytes are a picture's file or other raw data.
using StoredValue =
    std::variant<std::int32_t, bool, std::string, Identifier, std::vector<std::uint8_t>>;

}  // namespace kestrava
