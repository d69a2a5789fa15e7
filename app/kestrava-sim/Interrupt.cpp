#include "Interrupt.h"

#include <csignal>

#include "Files.h"

namespace kestrava::simcli {
namespace {

volatile std::sig_atomic_t firstSignal = 0;

extern "C" void OnStopSignal(int signal) {
  if (firstSignal == 0) {
    firstSignal = signal;
    return;
  }
  RemoveTemporaryFilesNow();
  // Dying by the signal itself tells the parent (a shell, a script) what happened.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Both signals are held while the handler runs, so a second one waits for the first.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  // No SA_RESTART: a read or write waiting on a FIFO or a full pipe returns at the first
  // signal, and the file code then gives up on it (SetStopCheck).
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  SetStopCheck([] { return firstSignal != 0; });
}

int InterruptSignal() { return firstSignal; }

}  // namespace kestrava::simcli
