// `quarn campaign`: many flights of one mission under dispersed conditions, each in a process
// of its own, and what they add up to; `quarn campaign merge`: shards joined into the campaign.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace campaign {

// What a campaign may be asked for: its runs in all, the cells of a grid, the processes at once
// and the CPU time a run may take. Beyond them the summary's memory, the page or the machine
// would not hold it, or the number would be a mistake.
constexpr long kMaxRuns = 10000000, kMaxCells = 100000;
constexpr int kMaxJobs = 1024;
constexpr double kMaxTimeout = 86400;  // s

struct CampaignOptions {
  std::string scenario;     // empty: the reference mission
  std::string dispersions;  // empty: the file beside the scenario (NAME.dispersions.toml)
  std::string out;          // empty: out/<scenario name>-campaign
  long runs = 0;            // 0: 100 dispersed runs, or one nominal run per grid cell
  std::uint64_t seed = 1;
  int jobs = 0;        // 0: one per core
  std::string shard;   // "K/N", empty: the whole campaign
  std::string grid;    // "name=from:to:count,..."
  double until = 900;  // s of simulation time at most per run
  double dt = 0.01;    // s
  // s of CPU time a run may take, and of wall-clock time a run may go without using any; 0: the
  // larger of 60 s and 20 times the nominal run's CPU time
  double timeout = 0;
  int progress = 0;  // 0 auto (a bar on a terminal), 1 bar, 2 none
  std::string config_dir, module_dir, scenario_dir;
  std::vector<std::string> merge;  // merge these shard directories instead of flying
};

// Flies (or merges) and writes the campaign; returns the exit code: 0, or 130 / 143 when SIGINT
// or SIGTERM stopped it (the runs flown are written). Throws HostError.
int RunCampaign(const CampaignOptions& options);

// CPU seconds of this process and of the runs' processes it has waited for.
double CpuSeconds();

}  // namespace campaign
