#include "CensusText.h"

#include <QLocale>

#include "DigitGrouping.h"

namespace kestrava {

QString CensusText(std::int32_t count) {
  return QString::fromStdString(GroupDigits(count, QLocale().groupSeparator().toStdString()));
}

}  // namespace kestrava
