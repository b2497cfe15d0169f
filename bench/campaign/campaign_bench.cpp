// Campaign throughput. The goal: 1000 runs of the mission in at most 60 s of wall-clock time on
// a 2-core machine, about 0.12 s a run on a core.
//
// MissionRun: one dispersed run as a campaign's run process flies it (the scenario and key
// script made from its draws, the flight to rest, its row), with the modules already loaded,
// in this process: what a run costs of a core.
// RunProcess: a campaign of runs stopped 0.02 s in, on one process: what a run pays beyond its
// flight (its process made and ended, its world set up, its row written).
// Campaign: a whole campaign of 20 runs on 2 processes, from the nominal flight to the files
// written; runs per wall-clock second. cpu_ms_per_run counts the campaign and its runs'
// processes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "flight_record.h"
#include "mission.h"
#include "outcomes.h"
#include "runner.h"
#include "sampling.h"
#include "table.h"

namespace {

const std::string kSource = QUARN_SOURCE_DIR;
const std::string kScenario = kSource + "/data/scenarios/mars_edl.scn";

void MissionRun(benchmark::State& state) {
  const campaign::Mission mission = campaign::LoadMission(kScenario);
  campaign::Plan plan;
  plan.dispersions = campaign::LoadDispersions(kSource + "/data/scenarios/mars_edl.dispersions.toml");
  const campaign::FlightSetup setup{kSource + "/data/config", std::string(QUARN_BUILD_DIR) + "/lib", 900, 0.01};
  long run = 0;
  double simulated = 0;
  for (auto _ : state) {
    const campaign::Values v = campaign::ValuesOf(plan, mission, run);
    const campaign::RunInputs in = campaign::MakeRun(mission, v);
    const campaign::FlightRecord f = campaign::FlyOne(in.scenario, in.keys, setup);
    benchmark::DoNotOptimize(campaign::FormatRow(campaign::RowOf(run++, 0, v, f, {}, mission.mars_radius)));
    simulated += f.end_time;
  }
  state.counters["runs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["sim_s_per_run"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(MissionRun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A whole campaign, its printed summary sent nowhere (the benchmark's own report is what is read).
void FlyCampaign(benchmark::State& state, long runs, int jobs, double until) {
  // a folder of its own: another checkout's suite may run this benchmark at the same time
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("quarn-campaign-bench-" + std::to_string(getpid()));
  campaign::CampaignOptions o;
  o.scenario = kScenario;
  o.runs = runs;
  o.jobs = jobs;
  o.until = until;
  o.progress = 2;
  o.out = out.string();
  o.config_dir = kSource + "/data/config";
  o.module_dir = std::string(QUARN_BUILD_DIR) + "/lib";
  const double cpu = campaign::CpuSeconds();
  for (auto _ : state) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO), null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    benchmark::DoNotOptimize(campaign::RunCampaign(o));
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
  }
  std::filesystem::remove_all(out);
  const double flown = static_cast<double>(state.iterations() * runs);
  state.counters["runs_per_s"] = benchmark::Counter(flown, benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_run"] = 1000 * (campaign::CpuSeconds() - cpu) / flown;
}

void RunProcess(benchmark::State& state) { FlyCampaign(state, 100, 1, 0.02); }
BENCHMARK(RunProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void Campaign(benchmark::State& state) { FlyCampaign(state, 20, 2, 900); }
BENCHMARK(Campaign)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
