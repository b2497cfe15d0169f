#include "interrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace flight {

namespace {

volatile std::sig_atomic_t g_stop = 0;

// Only async-signal-safe calls here. The second signal ends the process where it is: files
// written so far hold whole blocks, and those not renamed yet keep their ".part" names.
extern "C" void OnStopSignal(int sig) {
  if (g_stop == 0) {
    g_stop = sig;
    return;
  }
  const char* msg = sig == SIGINT ? "\nquarn: second SIGINT: stopped at once; unfinished outputs end in .part\n"
                                  : "\nquarn: second SIGTERM: stopped at once; unfinished outputs end in .part\n";
  ssize_t ignored = ::write(STDERR_FILENO, msg, std::strlen(msg));
  (void)ignored;
  ::_exit(128 + sig);
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a write under way finishes: no file is cut inside a block
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

int StopSignal() { return g_stop; }

int StopExitCode(int signal) { return 128 + signal; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal";
  }
}

void ClearStopRequest() { g_stop = 0; }

}  // namespace flight
