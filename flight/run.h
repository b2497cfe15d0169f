// `quarn run`: load a scenario, fly it with its key script, write the results.
#pragma once

#include <string>
#include <vector>

#include "flight.h"
#include "key_script.h"
#include "mission_watch.h"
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
// the outputs' own (tools, benchmarks, a live session); `pacer` paces the flight (see flight.h);
// `watch` names the flight's moments (a live session reads it as it flies); null: a watch of the
// run's own.
RunReport RunScenario(const RunOptions& options, const std::vector<outputs::FlightObserver*>& extra = {},
                      FlightPacer* pacer = nullptr, MissionWatch* watch = nullptr);

}  // namespace flight
