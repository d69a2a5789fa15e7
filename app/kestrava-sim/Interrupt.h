#pragma once

namespace kestrava::simcli {

// SIGINT and SIGTERM ask a run to stop: the first is only noted, so the run can finish the
// generation under way and write its outputs; a second one removes every temporary output
// file at once and ends the program by that signal. A read or write blocked on a FIFO or a
// pipe ends at the first (StoppedWhileBlocked).
void InstallInterruptHandlers();

// The first stopping signal received (SIGINT or SIGTERM), 0 while there was none.
int InterruptSignal();

// The exit status for a run stopped by `signal`, as a shell reports it: 130 or 143.
inline int InterruptedExitStatus(int signal) { return 128 + signal; }

}  // namespace kestrava::simcli
