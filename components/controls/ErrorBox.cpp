/*
 * Sends failures to one replaceable reporter: RunHandler catches what a handler throws and passes
 * its text to ReportError, which calls the current reporter.
 */
#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

namespace kestrava {
namespace {

void ShowErrorBox(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                        message);
}

ErrorReporter& CurrentReporter() {
  // Built on first use, so it is ready however early a caller reports.
  static ErrorReporter reporter = ShowErrorBox;
  return reporter;
}

}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
  if (!reporter) reporter = ShowErrorBox;
  return std::exchange(CurrentReporter(), std::move(reporter));
}

void ReportError(const QString& message) { CurrentReporter()(message); }

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    // A thrown value not derived from std::exception has no what(), so a fixed text is reported.
    ReportError(QStringLiteral("不明な例外が発生しました"));
  }
}

}  // namespace kestrava
