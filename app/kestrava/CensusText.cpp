/*
 * Groups a count's digits through GroupDigits, taking only the separator from the default locale.
 */
#include "CensusText.h"

#include <QLocale>

#include "DigitGrouping.h"

namespace kestrava {

QString CensusText(std::int64_t count) {
  return QString::fromStdString(GroupDigits(count, QLocale().groupSeparator().toStdString()));
}

}  // namespace kestrava
