/*
 * Turns the first SIGINT or SIGTERM into an ordinary close of the window. The handler records the
 * signal and writes one byte to a socket pair; the event loop's notifier reads it and calls
 * close(). The recorded number later decides the exit status.
 */
#include "StopSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace kestrava {
namespace {

// A signal handler may do almost nothing; it writes the signal's number into a socket that
// the event loop watches.
int wakeSockets[2] = {-1, -1};
volatile std::sig_atomic_t firstSignal = 0;

extern "C" void OnStopSignal(int signal) {
  if (firstSignal != 0) {
    // The signal is blocked while its handler runs, so the raised one takes its default action
    // when this returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  firstSignal = signal;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto written = ::write(wakeSockets[0], &byte, 1);
}

}  // namespace

void CloseOnStopSignals(QWidget& window) {
  // On failure no handler is installed, and both signals keep the action they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeSockets) != 0) return;
  auto* notifier = new QSocketNotifier(wakeSockets[1], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window,
                   [target = QPointer<QWidget>(&window), notifier] {
                     char byte;
                     [[maybe_unused]] const auto got = ::read(wakeSockets[1], &byte, 1);
                     notifier->setEnabled(false);
                     if (target) target->close();
                   });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// SIGINT, number 2, gives 130.
int ExitStatusAfterStopSignals(int status) { return firstSignal != 0 ? 128 + firstSignal : status; }

}  // namespace kestrava
