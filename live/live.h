// `quarn live`: a scenario flown in real time from a browser page.
#pragma once

#include "run_options.h"

namespace live {

struct LiveOptions {
  unsigned short port = 0;    // 0: a free port
  double warp = 1;            // simulated seconds per wall-clock second; 0: as fast as it goes
  bool start_button = false;  // the world waits for a page's Start button
};

// Serves the page, flies the scenario until a page's Stop, a stop signal or `until`, writes
// every output as `quarn run` does and live.keys, the session as a key script. Returns the exit
// code (0, or 130 and 143 after a signal); throws HostError as RunScenario.
int RunLive(flight::RunOptions options, const LiveOptions& live);

}  // namespace live
