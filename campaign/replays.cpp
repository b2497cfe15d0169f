/*
 * Picks which failed runs get a 3-D replay and writes them, each flown again in a child process
 * through Start, Wait and Finish. Up to `jobs` children run at once, and their failures are
 * reported on standard error.
 */
#include "replays.h"

#include <cstdio>

#include "interrupt.h"
#include "run_process.h"

namespace campaign {

bool ReplayPicker::Take(const RunRow& row) {
  // Landed runs need no replay, and faulted runs may not fly, so neither uses up a slot.
  if (row.outcome == Outcome::Landed || row.outcome == Outcome::Fault) return false;
  // taken_ holds one counter per outcome, indexed by the enum's value.
  int& taken = taken_[static_cast<int>(row.outcome)];
  // For example, once five runs of one outcome have been taken, the sixth and every later one get
  // false.
  if (taken >= kReplaysPerOutcome) return false;
  ++taken;
  return true;
}

std::string ReplayFileName(long index) { return RunName(index) + ".replay.html"; }

void WriteReplays(const std::filesystem::path& failures, const std::vector<ReplayRun>& runs, const FlightSetup& setup,
                  int jobs, double timeout) {
  std::vector<Child> running;
  std::size_t next = 0;
  // Held for the whole loop, so stop signals reach the campaign only while Wait sleeps in ppoll.
  const StopSignalsHeld held;
  while (next < runs.size() || !running.empty()) {
    // A stop signal only ends the starting of new replays; those already running are still waited
    // for and finished.
    while (!flight::StopSignal() && static_cast<int>(running.size()) < jobs && next < runs.size()) {
      const ReplayRun& r = runs[next++];
      const std::string path = (failures / ReplayFileName(r.index)).string();
      running.push_back(Start(
          [&r, &setup, path] {
            FlyReplay(r.inputs.scenario, r.inputs.keys, setup, RunName(r.index), path);
            // Finish only checks that a reply came as one whole line, so the text itself is never
            // read.
            return std::string("written");
          },
          r.index, timeout));
    }
    if (running.empty()) break;
    for (Child& c : Wait(running, held.Open())) {
      const std::string why = Finish(c);
      if (!why.empty()) std::fprintf(stderr, "quarn: no replay of %s: %s\n", RunName(c.index).c_str(), why.c_str());
    }
  }
}

}  // namespace campaign
