/*
 * Replaces Qt's message handler for the whole process with one that prints critical and fatal
 * messages and drops the rest.
 */
#include "QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace kestrava::simcli {
namespace {

// After a fatal message Qt ends the program once this returns.
void ErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "kestrava-sim: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

void ShowQtErrorsOnly() { qInstallMessageHandler(ErrorsOnly); }

}  // namespace kestrava::simcli
