#include "options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

#include "live_session.h"
#include "paths.h"
#include "version.h"
#include "world.h"

namespace cli {

namespace {

// --until: seconds, or "rest".
bool ReadUntil(const std::string& text, flight::RunOptions& o) {
  if (text == "rest") {
    o.until_rest = true;
    return true;
  }
  char* end = nullptr;
  const double t = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(t) || t < 0) return false;
  o.until = t;
  o.until_rest = false;
  return true;
}

// `live`'s --warp and --until: null, or what is wrong.
const char* ReadLive(const std::string& warp, const std::string& until, CommandLine& o) {
  char* end = nullptr;
  double& x = o.live_options.warp;
  x = warp == "max" ? 0 : std::strtod(warp.c_str(), &end);
  if (warp != "max" && (warp.empty() || *end != '\0' || !(x >= live::kMinWarp && x <= live::kMaxWarp)))
    return "--warp: expected a factor from 0.1 to 100, or 'max'";
  o.until = std::numeric_limits<double>::infinity();
  if (!until.empty() && (!ReadUntil(until, o) || o.until_rest))
    return "--until: expected a finite number of seconds, not negative";
  return nullptr;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, CommandLine& options) {
  Installation installed = FindInstallation(argc > 0 ? argv[0] : nullptr);
  options.config_dir = installed.config_dir;
  options.module_dir = installed.module_dir;

  CLI::App cli{"Flies vessel modules without a screen: loads a scenario, steps it, and writes what happened."};
  cli.name("quarn");
  cli.require_subcommand(1);
  cli.set_version_flag(
      "--version", [&] { return VersionText(options.config_dir, options.module_dir); },
      "Print the version and the module libraries quarn would load, then exit");

  std::string progress = "auto", until;
  double limit = flight::kDefaultLimit;
  // what `run` and `fly` share
  auto flight_options = [&](CLI::App* sub, const char* until_help) {
    sub->add_option("--until", until, until_help);
    sub->add_option("--limit", limit, "With --until rest: the latest end, in seconds of simulation time")
        ->capture_default_str();
    sub->add_option("--sample", options.sample, "Seconds of simulation time between telemetry samples")
        ->capture_default_str();
    sub->add_option("--progress", progress, "Progress on standard error: auto (a bar on a terminal), bar or none")
        ->check(CLI::IsMember({"auto", "bar", "none"}))
        ->capture_default_str();
    sub->add_flag("--verbose", options.verbose, "Print configuration changes among the events too");
  };

  CLI::App* run = cli.add_subcommand("run",
                                     "Run a scenario and write final.scn, events.jsonl, telemetry.csv, "
                                     "hud.txt and report.html");
  run->add_option("SCENARIO", options.scenario, "Scenario file")->required();
  run->add_option("--keys", options.keys, "Key script (default: the scenario's name with .keys, if it exists)");
  flight_options(run,
                 "Seconds of simulation time to run, or 'rest': until every vessel is at rest, crashed or "
                 "deleted [900]");
  run->add_option("--dt", options.dt, "Step length in seconds")->capture_default_str();
  run->add_option("--out", options.out, "Output directory (default: out/<scenario name>)");
  run->add_option("--config", options.config_dir, "Directory of the class files (vessels/<class>.cfg)")
      ->capture_default_str();
  run->add_option("--modules", options.module_dir, "Directory of the module libraries")->capture_default_str();

  CLI::App* fly = cli.add_subcommand("fly", "Fly the reference mission and summarise it");
  flight_options(fly,
                 "Seconds of simulation time to run (default: until the mission is over: every vessel at "
                 "rest, crashed or deleted)");
  fly->add_option("--out", options.out, "Output directory (default: out/mars_edl)");

  std::string warp = "1", live_until;
  CLI::App* live =
      cli.add_subcommand("live", "Fly a scenario in real time from a browser page: keys, display, time warp");
  live->add_option("SCENARIO", options.scenario, "Scenario file")->required();
  live->add_option("--keys", options.keys, "Key script played along (default: none; a person flies)");
  live->add_option("--out", options.out, "Output directory (default: out/<scenario name>)");
  live->add_option("--port", options.live_options.port, "Port on 127.0.0.1; 0 picks a free one")->capture_default_str();
  live->add_option("--warp", warp, "Time warp at the start: 0.1 to 100, or 'max' (as fast as it goes)")
      ->capture_default_str();
  live->add_option("--until", live_until, "Seconds of simulation time at most (default: until stopped)");
  live->add_flag("--start-button", options.live_options.start_button,
                 "The world waits until a page presses Start (default: it starts when the first page opens)");
  live->add_option("--dt", options.dt, "Step length in seconds")->capture_default_str();
  live->add_option("--sample", options.sample, "Seconds of simulation time between telemetry samples")
      ->capture_default_str();
  live->add_flag("--verbose", options.verbose, "Print configuration changes among the events too");
  live->add_option("--config", options.config_dir, "Directory of the class files (vessels/<class>.cfg)")
      ->capture_default_str();
  live->add_option("--modules", options.module_dir, "Directory of the module libraries")->capture_default_str();

  campaign::CampaignOptions& co = options.campaign_options;
  CLI::App* camp = cli.add_subcommand("campaign", "Fly the mission many times under dispersed conditions");
  camp->add_option("SCENARIO", co.scenario, "Scenario file (default: the reference mission)");
  camp->add_option("--dispersions", co.dispersions, "Dispersion file (default: NAME.dispersions.toml beside it)");
  camp->add_option("--runs", co.runs, "Dispersed runs (default 100), or per grid cell (default: one nominal)");
  camp->add_option("--seed", co.seed, "Seed of the draws")->capture_default_str();
  camp->add_option("--jobs", co.jobs, "Runs flown at once (default: one per core)");
  camp->add_option("--shard", co.shard, "Fly only shard K of N: K/N");
  camp->add_option("--grid", co.grid, "A grid of quantities: name=from:to:count,...");
  camp->add_option("--until", co.until, "Seconds of simulation time at most per run")->capture_default_str();
  camp->add_option("--timeout", co.timeout,
                   "Seconds of wall-clock time a run may take before it is killed and recorded as a fault "
                   "(default: the larger of 60 s and 20 times the nominal run)")
      ->check(CLI::PositiveNumber);
  camp->add_option("--out", co.out, "Output directory (default: out/<scenario name>-campaign)");
  camp->add_option("--config", options.config_dir, "Directory of the class files (vessels/<class>.cfg)")
      ->capture_default_str();
  camp->add_option("--modules", options.module_dir, "Directory of the module libraries")->capture_default_str();
  camp->add_option("--progress", progress, "Progress on standard error: auto, bar or none")
      ->check(CLI::IsMember({"auto", "bar", "none"}));
  CLI::App* merge = camp->add_subcommand("merge", "Join shards into what one whole campaign writes");
  merge->add_option("DIR", co.merge, "Shard directories")->required();
  merge->add_option("--out", co.out, "Output directory")->required();

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : host::kExitUsage;
  }

  if (fly->parsed()) {
    options.scenario = installed.scenario_dir + "/mars_edl.scn";
    options.summary = true;
    options.until_rest = true;
  }
  options.campaign = camp->parsed();
  options.live = live->parsed();
  co.config_dir = options.config_dir;
  co.module_dir = options.module_dir;
  co.scenario_dir = installed.scenario_dir;
  co.progress = progress == "bar" ? 1 : progress == "none" ? 2 : 0;
  options.progress = progress == "bar"    ? flight::ProgressMode::Bar
                     : progress == "none" ? flight::ProgressMode::None
                                          : flight::ProgressMode::Auto;

  const char* bad = nullptr;
  if (options.live && (bad = ReadLive(warp, live_until, options)) != nullptr) {
    // told
  } else if (!until.empty() && !ReadUntil(until, options))
    bad = "--until: expected a finite number of seconds, not negative, or 'rest'";
  else if (!std::isfinite(limit) || limit < 0)
    bad = "--limit: expected a finite number of seconds, not negative";
  else if (!std::isfinite(options.dt) || options.dt <= 0 || options.dt > flight::kMaxStep)
    bad = "--dt: expected a step length greater than 0 and at most 10 seconds";
  else if (!std::isfinite(options.sample) || options.sample <= 0)
    bad = "--sample: expected a number of seconds greater than 0";
  if (bad) {
    std::fprintf(stderr, "quarn: %s\nRun with --help for more information.\n", bad);
    return host::kExitUsage;
  }
  if (options.until_rest) options.until = limit;
  return -1;
}

}  // namespace cli
