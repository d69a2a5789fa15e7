#include "DigitGrouping.h"

namespace kestrava {

std::string GroupDigits(std::int64_t count, std::string_view separator) {
  // to_string spells out INT64_MIN too, whose magnitude no int64 holds.
  const std::string plain = std::to_string(count);
  const std::size_t sign = count < 0 ? 1 : 0;
  std::string grouped = plain.substr(0, sign);
  for (std::size_t i = sign; i < plain.size(); ++i) {
    if (i > sign && (plain.size() - i) % 3 == 0) grouped += separator;
    grouped += plain[i];
  }
  return grouped;
}

}  // namespace kestrava
