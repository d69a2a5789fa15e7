#include "CensusText.h"

#include <QLocale>
#include <string>

namespace kestrava {

QString CensusText(std::int32_t count, const QString& groupSeparator) {
  const std::int64_t wide = count;  // the magnitude of INT32_MIN does not fit 32 bits
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  QString text;
  if (wide < 0) text += QLatin1Char('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += groupSeparator;
    text += QLatin1Char(digits[i]);
  }
  return text;
}

QString CensusText(std::int32_t count) { return CensusText(count, QLocale().groupSeparator()); }

}  // namespace kestrava
