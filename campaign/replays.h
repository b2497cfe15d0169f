// The 3-D replays of a campaign's failed runs: the first few of each way of failing, flown again
// from their scenario and keys and written beside them in failures/ (run-NNNN.replay.html), so
// that the page links each to what happened.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "flight_record.h"
#include "mission.h"
#include "outcomes.h"

namespace campaign {

constexpr int kReplaysPerOutcome = 5;

// Picks, from the runs given in run order, those that get a replay: the first
// kReplaysPerOutcome of each failure (faults aside: such a run may not fly at all). Any shards'
// rows taken in order pick what the whole campaign's do.
class ReplayPicker {
 public:
  bool Take(const RunRow& row);

 private:
  std::array<int, kOutcomeCount> taken_{};
};

// "run-0153.replay.html"
std::string ReplayFileName(long index);

struct ReplayRun {
  long index = 0;
  RunInputs inputs;
};

// Flies each run again in a process of its own, `jobs` at a time and each within `timeout` s of
// wall-clock time, writing its replay into `failures`. A replay that cannot be written is said
// on standard error and left out; a stop signal ends the dispatching.
void WriteReplays(const std::filesystem::path& failures, const std::vector<ReplayRun>& runs, const FlightSetup& setup,
                  int jobs, double timeout);

}  // namespace campaign
