// The whole reference mission, 900 s from the approach to everything resting on the ground:
// first as the host alone flies it, then as `quarn fly` flies it with every output written
// (events.jsonl, telemetry.csv, final.scn, hud.txt, report.html, the summary). The rate is
// simulated seconds per second of CPU time; `quarn fly` must reach 5000 or more. The second
// also counts the allocations of each step while the capsule's parachute inflates (the steps in
// which it edits its airfoils), outputs included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../allocation_counter.h"
#include "flight.h"
#include "run.h"
#include "scenario.h"
#include "world.h"

namespace {

constexpr double kStep = 0.01;     // s, quarn's default
constexpr double kDuration = 900;  // s, quarn's default run
constexpr int kSteps = static_cast<int>(kDuration / kStep);

struct KeyPress {
  int step;
  int key;
};
// G (wings) at 1 s, K (antenna) at 2 s, J (capsule release) at 10 s
constexpr KeyPress kKeys[] = {{100, OAPI_KEY_G}, {200, OAPI_KEY_K}, {1000, OAPI_KEY_J}};

void HostAlone(benchmark::State& state) {
  std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/data/scenarios/mars_edl.scn");
  std::stringstream text;
  text << in.rdbuf();
  const host::Scenario scenario = host::ParseScenario(text.str(), "mars_edl.scn");

  std::size_t vessels_at_end = 0;
  for (auto _ : state) {
    host::World world(
        {std::string(QUARN_SOURCE_DIR) + "/data/config", std::string(QUARN_BUILD_DIR) + "/lib", scenario.mjd});
    world.LoadScenario(scenario);
    std::size_t next_key = 0;
    for (int i = 0; i < kSteps; ++i) {
      while (next_key < std::size(kKeys) && kKeys[next_key].step == i) {
        if (host::Vessel* focus = world.Focus()) world.PressKey(*focus, kKeys[next_key].key);
        ++next_key;
      }
      world.Step(kStep);
    }
    vessels_at_end = world.VesselCount();
  }
  if (vessels_at_end != 4) state.SkipWithError("the mission did not make its four vessels");
  state.counters["sim_s_per_cpu_s"] =
      benchmark::Counter(kDuration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Allocations of each step (everything from one step's end to the next's: the key script, the
// samples, the step, every output's share) in which the capsule edited its airfoils.
class InflationAllocations : public outputs::FlightObserver {
 public:
  void OnEvent(host::World&, const host::Event& e) override {
    if (e.event == "config" && e.fields.size() == 2 && std::get<std::string>(e.fields[0].second) == "EditAirfoil")
      editing_ = true;
  }
  void AfterStep(host::World&) override {
    const long now = bench::Allocations();
    if (editing_) {
      ++steps;
      allocations += now - last_;
    }
    editing_ = false;
    last_ = now;
  }
  long steps = 0, allocations = 0;

 private:
  bool editing_ = false;
  long last_ = bench::Allocations();
};

void QuarnFlyEveryOutput(benchmark::State& state) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("quarn-bench-" + std::to_string(::getpid()));
  flight::RunOptions options;
  options.scenario = std::string(QUARN_SOURCE_DIR) + "/data/scenarios/mars_edl.scn";
  options.config_dir = std::string(QUARN_SOURCE_DIR) + "/data/config";
  options.module_dir = std::string(QUARN_BUILD_DIR) + "/lib";
  options.out = out.string();
  options.until = kDuration;
  options.summary = true;
  options.progress = flight::ProgressMode::None;

  // the event timeline goes where a user would not see it
  std::fflush(stdout);
  const int saved_stdout = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  InflationAllocations inflation;
  double end = 0;
  for (auto _ : state) {
    inflation = InflationAllocations();
    end = flight::RunScenario(options, {&inflation}).flight.end_time;
  }
  std::fflush(stdout);
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(null);
  ::close(saved_stdout);
  std::filesystem::remove_all(out);

  if (std::fabs(end - kDuration) > 1e-6) state.SkipWithError("the run did not fly the whole 900 s");
  if (inflation.steps == 0) state.SkipWithError("the parachute never inflated");
  state.counters["sim_s_per_cpu_s"] =
      benchmark::Counter(kDuration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["inflation_steps"] = static_cast<double>(inflation.steps);
  state.counters["allocations_per_inflation_step"] =
      inflation.steps ? static_cast<double>(inflation.allocations) / static_cast<double>(inflation.steps) : 0;
}

BENCHMARK(HostAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QuarnFlyEveryOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
