#pragma once

class QWidget;

namespace kestrava {

// SIGINT and SIGTERM close `window` as its close command does, from the event loop; a
// second signal, when the first could not be served, ends the program at once.
void CloseOnStopSignals(QWidget& window);

// The program's exit status: `status` from the event loop, or 128 + the signal that closed
// the window, as a shell reports a program ended by it.
int ExitStatusAfterStopSignals(int status);

}  // namespace kestrava
