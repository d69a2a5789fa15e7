#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kestrava {

// Resource type of raw data, under which stored window descriptions are kept.
inline constexpr int kRawDataResource = 10;

// The program's own resources: byte blocks embedded at link time, found by type and by name
// without regard to case. The bytes must outlive the program (they are static data).
// Registering a type and name twice throws StreamingError.
void RegisterResource(int type, std::string_view name, std::span<const std::uint8_t> bytes);

std::optional<std::span<const std::uint8_t>> FindResource(int type, std::string_view name);

// As FindResource; throws StreamingError naming the resource if there is none.
std::span<const std::uint8_t> LoadResource(int type, std::string_view name);

}  // namespace kestrava
