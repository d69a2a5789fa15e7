#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrava {

// Puts stream where the program's stored descriptions are looked for, under the name
// className, as the build embeds one; it stays there for the rest of the test run.
void AddTestDescription(const std::string& className, std::span<const std::uint8_t> stream);

}  // namespace kestrava
