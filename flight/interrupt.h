// SIGINT and SIGTERM: the first asks the run to stop at the next step boundary (its outputs are
// written as at a normal end); a second one ends the process at once.
#pragma once

namespace flight {

// Installs the handlers. Call once, before anything long starts.
void InstallStopHandlers();

// The signal that asked the run to stop (SIGINT or SIGTERM), or 0.
int StopSignal();

// The exit code of a run stopped by `signal`: 128 + its number (130, 143).
int StopExitCode(int signal);

// "SIGINT", "SIGTERM".
const char* SignalName(int signal);

// Tests and programs that fly more than once: forget a stop request.
void ClearStopRequest();

}  // namespace flight
