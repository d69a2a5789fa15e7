#pragma once

#include <algorithm>
#include <string_view>

namespace kestrava {

// Class, property and resource names are matched without regard to ASCII case, as the stored
// descriptions were always read.
inline bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace kestrava
