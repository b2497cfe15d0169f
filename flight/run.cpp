#include "run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "hud_text.h"
#include "interrupt.h"
#include "key_script.h"
#include "mission_watch.h"
#include "output_file.h"
#include "progress.h"
#include "recorders.h"
#include "replay.h"
#include "report.h"
#include "report_recorder.h"
#include "scenario.h"
#include "summary.h"
#include "telemetry.h"
#include "timeline.h"
#include "world.h"

namespace flight {

namespace fs = std::filesystem;

namespace {

// What a run writes into its folder. A new run takes the old files away first, so that a run
// that fails or is killed never leaves another run's files beside its own.
constexpr const char* kOutputs[] = {"final.scn",   "events.jsonl", "telemetry.csv", "hud.txt",
                                    "report.html", "replay.html",  "live.keys"};

std::string ReadInput(const std::string& path, const char* what) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    throw host::HostError(host::kExitNoInput, std::string("cannot open ") + what + " " + path +
                                                  (fs::exists(path, ec) ? ": not a file" : ": no such file"));
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad())
    throw host::HostError(host::kExitNoInput,
                          std::string("cannot read ") + what + " " + path + ": " + std::strerror(errno));
  return text;
}

// The script named on the command line, or the one beside the scenario, or none.
host::KeyScript LoadKeyScript(const RunOptions& o) {
  std::string path = o.keys;
  if (path.empty()) {
    if (!o.keys_beside) return host::KeyScript{};
    fs::path beside = fs::path(o.scenario).replace_extension(".keys");
    std::error_code ec;
    if (!fs::exists(beside, ec)) return host::KeyScript{};
    path = beside.string();
  }
  return host::ParseKeyScript(ReadInput(path, "key script"), path);
}

void ClearOutputs(const fs::path& dir) {
  for (const char* name : kOutputs) {
    std::error_code ec;
    fs::remove(dir / name, ec);
  }
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The resolution the report sends times at: a power of ten no longer than the step.
double TimeStep(double dt) {
  double step = 0.01;
  while (step > dt * (1 + 1e-9) && step > 1e-6) step /= 10;
  return step;
}

// The last lines of a run that did not end where it was asked to.
void SayHowItEnded(const RunOptions& o, const FlightResult& f, const std::string& out_dir) {
  const std::string final_scn = (fs::path(out_dir) / "final.scn").string();
  if (f.end == FlightEnd::Stopped)
    std::fprintf(stderr, "quarn: stopped by %s at t = %.2f s; every output is written to %s, and %s flies on\n",
                 SignalName(f.signal), f.end_time, out_dir.c_str(), final_scn.c_str());
  else if (f.end == FlightEnd::Closed)
    std::fprintf(stderr, "quarn: ended from the page at t = %.2f s; every output is written to %s, and %s flies on\n",
                 f.end_time, out_dir.c_str(), final_scn.c_str());
  else if (o.until_rest && f.end == FlightEnd::Time)
    std::fprintf(stderr, "quarn: not every vessel was at rest by t = %g s (--limit); the run ends there\n", o.until);
  if (f.script_left > 0)
    std::fprintf(stderr, "quarn: %zu key-script command(s) after t = %g s not applied\n", f.script_left, f.end_time);
}

// What stopped a run before its end, for its page; empty for a run that reached it.
std::string StoppedBy(const FlightResult& f) {
  if (f.end == FlightEnd::Stopped) return std::string(SignalName(f.signal)) + (f.signal == SIGINT ? " (Ctrl-C)" : "");
  if (f.end == FlightEnd::Closed) return "the live page's Stop";
  return "";
}

}  // namespace

RunReport RunScenario(const RunOptions& o, const std::vector<outputs::FlightObserver*>& extra, FlightPacer* pacer,
                      MissionWatch* shared_watch) {
  const auto wall_start = std::chrono::steady_clock::now();
  // inputs first: nothing is written for a run that cannot start
  host::Scenario scenario = host::ParseScenario(ReadInput(o.scenario, "scenario file"), o.scenario);
  RunReport report;
  report.script = LoadKeyScript(o);
  const host::KeyScript& script = report.script;

  // the world and its vessels too: a scenario the host cannot use writes nothing either
  host::World world({o.config_dir, o.module_dir, scenario.mjd});
  world.LoadScenario(scenario);

  report.out_dir = o.out.empty() ? (fs::path("out") / fs::path(o.scenario).stem()).string() : o.out;
  const fs::path dir = report.out_dir;
  outputs::MakeDirectory(report.out_dir);
  ClearOutputs(dir);

  // every output is an observer of the flight
  outputs::EventFileRecorder events((dir / "events.jsonl").string());
  outputs::TelemetryFile telemetry((dir / "telemetry.csv").string());
  outputs::ReportRecorder page_data(o.sample);
  outputs::TelemetrySampler sampler(&telemetry, &page_data);
  outputs::HudKeeper huds;
  outputs::ReplayRecorder replay;
  replay.ReadAfter(&sampler);  // sampled after it, at the same moments
  Progress progress(o.progress, o.until, o.until_rest);
  ConsoleTimeline console(o.verbose, &progress);
  MissionWatch own_watch;
  MissionWatch& watch = shared_watch ? *shared_watch : own_watch;
  std::vector<outputs::FlightObserver*> observers = {&events, &console, &page_data, &sampler,
                                                     &huds,   &replay,  &progress,  &watch};
  observers.insert(observers.end(), extra.begin(), extra.end());

  FlightPlan plan;
  plan.dt = o.dt;
  plan.until = o.until;
  plan.at_rest = o.until_rest;
  plan.sample = o.sample;
  plan.script = &script;
  plan.save_dir = report.out_dir;
  plan.pacer = pacer;
  report.flight = Fly(world, plan, observers);
  const FlightResult& flight = report.flight;
  progress.Finish(flight.end_time);
  std::fflush(stdout);

  // the outputs, as at any end; the replay page, the largest, is written beside the others
  std::string outcome;
  AppendOutcomeJson(outcome, flight.outcome);
  const std::string scenario_name = fs::path(o.scenario).stem().string();
  const std::vector<outputs::Moment> moments = watch.Timeline();
  std::future<void> replay_page =
      std::async(std::launch::async, outputs::WriteReplayHtml, (dir / "replay.html").string(),
                 outputs::ReplayInput{scenario_name, flight.end_time, &replay, outcome, moments});
  if (o.summary) report.summary = FlightSummary(watch, world, flight.outcome);
  events.Finish();
  telemetry.Finish();
  outputs::WriteTextFile((dir / "final.scn").string(), world.SaveScenario(Join(scenario.description)));
  host::Vessel* focus = world.Focus();
  outputs::WriteTextFile((dir / "hud.txt").string(), focus ? outputs::FormatHud(world.DrawHud(*focus)) : "");
  huds.Sample(world);

  outputs::ReportInput page;
  page.scenario = scenario_name;
  page.end_time = flight.end_time;
  page.stopped = StoppedBy(flight);
  page.summary = report.summary;
  page.outcome = outcome;
  page.moments = moments;
  page.peaks = {{"drag", watch.PeakDrag().value, watch.PeakDrag().when},
                {"deceleration", watch.PeakDeceleration().value, watch.PeakDeceleration().when}};
  page.time_step = TimeStep(o.dt);
  page_data.Fill(page);
  page.focus = focus ? focus->name : "";
  page.huds = huds.Shots();
  outputs::WriteReportHtml((dir / "report.html").string(), page);
  replay_page.get();
  SayHowItEnded(o, flight, report.out_dir);
  report.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  return report;
}

}  // namespace flight
