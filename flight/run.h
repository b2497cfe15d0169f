// `quarn run`: load a scenario, fly it with its key script, write the results.
#pragma once

#include <string>
#include <vector>

#include "flight.h"
#include "key_script.h"
#include "run_options.h"

namespace flight {

struct RunReport {
  std::string out_dir;
  FlightResult flight;
  std::string summary;      // the flight summary (`fly`), else empty
  double wall_seconds = 0;  // wall-clock time of the whole run, loading and writing included
  host::KeyScript script;   // the key script it played
};

// Throws HostError with the exit code of what went wrong. `extra` observers fly along after
// the outputs' own (tools, benchmarks, a live session); `pacer` paces the flight (see flight.h).
RunReport RunScenario(const RunOptions& options, const std::vector<outputs::FlightObserver*>& extra = {},
                      FlightPacer* pacer = nullptr);

}  // namespace flight
