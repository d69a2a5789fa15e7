/*
 * Builds the status line afresh from the facts on each call, translating every part separately and
 * joining them, so no state is kept here.
 */
#include "StatusLine.h"

#include <QCoreApplication>
#include <QStringList>

#include "CensusText.h"

namespace kestrava {

QString SpeedName(Speed speed) {
  switch (speed.kind) {
    case Speed::Kind::Timer:
      return QCoreApplication::translate("StatusLine", "1 ms timer");
    case Speed::Kind::Full:
      return QCoreApplication::translate("StatusLine", "full speed");
    case Speed::Kind::Paced:
      // Leaves the switch because only a paced speed needs its number put in, as in "5 generations
      // a second".
      break;
  }
  return QCoreApplication::translate("StatusLine", "%1 generations a second").arg(speed.perSecond);
}

QString StatusLineText(const StatusFacts& facts) {
  QStringList parts{
      QCoreApplication::translate("StatusLine", "Generation %1").arg(CensusText(facts.generation)),
      facts.running ? QCoreApplication::translate("StatusLine", "running")
                    : QCoreApplication::translate("StatusLine", "stopped"),
      SpeedName(facts.speed), QCoreApplication::translate("StatusLine", "Seed %1").arg(facts.seed)};
  if (!facts.brush.isEmpty()) parts << facts.brush;
  // A count of zero adds no part, so with an empty brush too the line has just its four fixed
  // parts.
  if (facts.dropped > 0)
    parts << QCoreApplication::translate("StatusLine", "%1 later generations dropped")
                 .arg(CensusText(facts.dropped));
  return parts.join(QStringLiteral("   "));
}

}  // namespace kestrava
