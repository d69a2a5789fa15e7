#pragma once

#include <QString>
#include <functional>

namespace kestrava {

// The application's top-level handler: a failure escaping an event handler is shown in an
// error box and the program carries on.
using ErrorReporter = std::function<void(const QString& message)>;

// Replaces the reporter (tests collect the messages instead of opening boxes); returns the old
// one. An empty reporter restores the error box.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

void ReportError(const QString& message);

// Runs `handler`, reporting any exception it raises instead of letting it into the event loop.
void RunHandler(const std::function<void()>& handler);

}  // namespace kestrava
