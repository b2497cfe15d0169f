#include "runner.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "aggregate.h"
#include "class_config.h"
#include "contact.h"
#include "flight_record.h"
#include "interrupt.h"
#include "merge.h"
#include "mission.h"
#include "module_loader.h"
#include "output_file.h"
#include "replays.h"
#include "run_process.h"
#include "sampling.h"
#include "table.h"
#include "text_input.h"
#include "world.h"
#include "writers.h"

namespace campaign {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

constexpr long kDefaultRuns = 100;

[[noreturn]] void Usage(const std::string& what) { throw host::HostError(host::kExitUsage, what); }

void WriteFile(const fs::path& path, const std::string& text) { outputs::WriteTextFile(path.string(), text); }

// FNV-1a: names the inputs a shard flew, so that only shards of one campaign are merged.
std::string Digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a campaign flies with besides its inputs, by digest: every class file, and every module
// library one names, so that shards flown with other files do not merge.
struct FlownFiles {
  std::string classes_digest, modules_digest;
};

// Every module a class file names, loaded once here so that each run's process finds it
// loaded (the handles are kept for the life of the process); and the digests of what is flown.
FlownFiles PinModules(const std::string& config_dir, const std::string& module_dir) {
  std::error_code ec;
  const fs::path vessels = fs::path(config_dir) / "vessels";
  std::vector<std::string> classes;  // relative to vessels/, in order
  for (auto it = fs::recursive_directory_iterator(vessels, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().extension() == ".cfg") classes.push_back(fs::relative(it->path(), vessels, ec).generic_string());
  std::sort(classes.begin(), classes.end());
  std::string class_text, module_text;
  std::set<std::string> modules;
  for (const std::string& file : classes) {
    class_text += file + '\0' + FileText(vessels / file) + '\0';
    try {
      const host::ClassConfig cfg =
          host::LoadClassConfig(config_dir, fs::path(file).replace_extension().generic_string());
      if (!cfg.module.empty()) modules.insert(host::ModuleFileName(cfg.module));
    } catch (const host::HostError&) {
      // a class that cannot be used fails the runs that need it, each with its message
    }
  }
  for (const std::string& module : modules) {
    const fs::path path = fs::path(module_dir) / module;
    dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    module_text += module + '\0' + FileText(path) + '\0';
  }
  return {Digest(class_text), Digest(module_text)};
}

struct Setup {
  Mission mission;
  Plan plan;
  FlightSetup flight;
  long first = 0, end = 0;  // runs of this shard: [first, end)
  Json facts;
  fs::path out;
  double timeout = 0;  // s of CPU time a run may take; 0: as the nominal run says
};

// What the nominal flight tells the runs, as its process sends it back: the site it ends at,
// and the touchdown its goal's vessel takes (left out when that vessel never came to be).
std::string NominalReply(const Setup& s) {
  const RunInputs in = MakeRun(s.mission, s.mission.nominal);
  const FlightRecord f = FlyOne(in.scenario, in.keys, s.flight);
  const Site site = SiteOf(f);
  const flight::GoalRecord& lander = f.outcome.record;
  return (site.known ? "site " + Exact(site.latitude) + " " + Exact(site.longitude) + " " + Exact(site.azimuth)
                     : "nosite") +
         (lander.existed ? " limit " + Exact(lander.limit) : "");
}

// Seconds of wall-clock time the runs in flight have to finish after a stop signal (or three
// nominal runs, if that is longer).
constexpr double kStopGrace = 2;

class ProgressBar {
 public:
  ProgressBar(int mode, long total) : on_(mode == 1 || (mode == 0 && isatty(STDERR_FILENO))), total_(total) {}
  void Update(long done, long landed) {
    if (!on_) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double left = done > 0 ? elapsed * (total_ - done) / done : 0;
    constexpr int kWidth = 30;
    const int filled = total_ > 0 ? static_cast<int>(kWidth * done / total_) : kWidth;
    std::fprintf(stderr, "\r[%.*s%*s] %ld/%ld runs, %ld landed, %02d:%02d left ", filled,
                 "##############################", kWidth - filled, "", done, total_, landed,
                 static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    std::fflush(stderr);
  }
  // A line of its own, below the bar.
  void Say(const std::string& line) { std::fprintf(stderr, "%s%s\n", on_ ? "\n" : "", line.c_str()); }
  void Finish() {
    if (on_) std::fprintf(stderr, "\n");
  }

 private:
  bool on_;
  long total_;
  Clock::time_point start_ = Clock::now();
};

// The nominal flight, in a process of its own like every run: where the runs land is measured
// from its site, the touchdown its lander takes is the campaign's limit (into the facts), the CPU
// time it took sets the runs' timeout unless one is given, and the wall-clock time how long runs
// in flight may finish after a stop signal.
Site FlyNominal(Setup& s, double& cpu, double& wall) {
  std::vector<Child> running{Start([&s] { return NominalReply(s); }, -1, s.timeout > 0 ? s.timeout : 600)};
  std::vector<Child> done;
  while (done.empty()) done = Wait(running);
  wall = std::chrono::duration<double>(Clock::now() - done[0].started).count();
  const std::string why = Finish(done[0]);
  cpu = done[0].cpu;
  if (!why.empty()) throw host::HostError(host::kExitSoftware, "the nominal flight failed: " + why);
  Site site;
  double limit = NAN, lat = 0, lon = 0, az = 0;
  const std::string& reply = done[0].reply;
  if (std::sscanf(reply.c_str(), "site %lf %lf %lf", &lat, &lon, &az) == 3) site = {true, lat, lon, az};
  const std::size_t at = reply.find("limit ");
  if (at != std::string::npos) std::sscanf(reply.c_str() + at, "limit %lf", &limit);
  s.facts["lander_max_impact_speed_mps"] = std::isfinite(limit) ? Json(limit) : Json(nullptr);
  return site;
}

// A run's row from its process's reply, or a fault with its inputs.
RunRow RowOf(const Setup& s, Child& c) {
  const std::string why = Finish(c);
  RunRow row;
  std::string error;
  if (why.empty() && ParseRow(c.reply, row, error)) return row;
  row = RunRow{};
  row.index = c.index;
  row.cell = s.plan.CellOf(c.index);
  row.inputs = ValuesOf(s.plan, s.mission, c.index);
  row.outcome = Outcome::Fault;
  row.figures.fill(NAN);
  row.fault = why.empty() ? "unreadable result: " + error : why;
  return row;
}

// A run's scenario and keys, or none for a draw that no scenario can state (its row's fault says
// why: an entry state no conic from the start reaches).
std::optional<RunInputs> Inputs(const Mission& m, const Values& v) {
  try {
    return MakeRun(m, v);
  } catch (const host::HostError&) {
    return std::nullopt;
  }
}

// How far a campaign got: the runs written, and the signal that stopped it (0: none); the failed
// runs to replay, and the time each run was given.
struct Flown {
  long runs = 0;
  int signal = 0;
  std::vector<ReplayRun> replays;
  double timeout = 0;
};

// Flies runs [first, end) on `jobs` processes at a time, writing runs.csv in run order and each
// failed run's scenario and keys, and picking those to replay. A stop signal ends the
// dispatching: the runs in flight finish and are written, so runs.csv holds runs
// [first, first + Flown::runs).
Flown FlyRuns(Setup& s, int jobs, int progress_mode) {
  double nominal_cpu = 0, nominal_wall = 0;
  const Site site = FlyNominal(s, nominal_cpu, nominal_wall);
  const double timeout = s.timeout > 0 ? s.timeout : std::max(60.0, 20 * nominal_cpu);

  std::ofstream csv(s.out / "runs.csv", std::ios::binary | std::ios::trunc);
  if (!csv) throw host::HostError(host::kExitCantCreate, "cannot write " + (s.out / "runs.csv").string());
  csv << RunsHeader() << '\n';
  ProgressBar bar(progress_mode, s.end - s.first);
  Flown flown;
  auto fly = [&s, &site](long index) {
    return [&s, &site, index] {
      const Values v = ValuesOf(s.plan, s.mission, index);
      const RunInputs in = MakeRun(s.mission, v);
      return FormatRow(
          RowOf(index, s.plan.CellOf(index), v, FlyOne(in.scenario, in.keys, s.flight), site, s.mission.mars_radius));
    };
  };

  std::map<long, RunRow> waiting;  // results ahead of the next row to write
  ReplayPicker picker;
  long next_row = s.first, next_run = s.first, landed = 0;
  long cut = s.end;  // the first run a stop signal cut short: no row from it on is written
  std::vector<Child> running;
  bar.Update(0, 0);
  const StopSignalsHeld held;
  for (;;) {
    if (!flown.signal && (flown.signal = flight::StopSignal())) {
      // the runs in flight may finish (they take a fraction of a second); one that hangs is not
      // waited for to its timeout
      const double grace = std::max(kStopGrace, 3 * nominal_wall);
      const Clock::time_point end =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(grace));
      for (Child& c : running) c.deadline = std::min(c.deadline, end);
      bar.Say(std::string("quarn: ") + flight::SignalName(flown.signal) + ": no further runs start; the " +
              std::to_string(running.size()) + " in flight may finish, then every output is written (a second " +
              "signal ends at once)");
    }
    while (!flown.signal && static_cast<int>(running.size()) < jobs && next_run < s.end) {
      running.push_back(Start(fly(next_run), next_run, timeout));
      ++next_run;
    }
    if (running.empty()) break;
    for (Child& c : Wait(running, held.Open())) {
      if (c.killed == Child::Killed::Interrupted) {
        Finish(c);
        cut = std::min(cut, c.index);
        continue;
      }
      waiting.emplace(c.index, RowOf(s, c));
    }
    // rows in run order, failed runs with their inputs
    for (auto it = waiting.find(next_row); next_row < cut && it != waiting.end(); it = waiting.find(next_row)) {
      const RunRow& r = it->second;
      csv << FormatRow(r) << '\n';
      if (r.outcome == Outcome::Landed) {
        ++landed;
      } else if (std::optional<RunInputs> in = Inputs(s.mission, r.inputs)) {
        WriteFile(s.out / "failures" / (RunName(r.index) + ".scn"), in->scenario);
        WriteFile(s.out / "failures" / (RunName(r.index) + ".keys"), in->keys);
        if (picker.Take(r)) flown.replays.push_back({r.index, std::move(*in)});
      }
      waiting.erase(it);
      ++next_row;
      bar.Update(next_row - s.first, landed);
    }
    csv.flush();  // whole rows, as they come, for whoever watches the file
  }
  bar.Finish();
  csv.close();
  if (!csv) throw host::HostError(host::kExitCantCreate, "cannot write " + (s.out / "runs.csv").string());
  flown.runs = next_row - s.first;
  flown.timeout = timeout;
  return flown;
}

Plan MakePlan(const CampaignOptions& o, Dispersions d) {
  Plan plan;
  plan.dispersions = std::move(d);
  plan.seed = o.seed;
  if (o.runs < 0 || o.runs > kMaxRuns) Usage("--runs: expected a whole number of runs from 1 to 10000000");
  if (!o.grid.empty()) plan.grid = ParseGrid(o.grid);
  if (plan.grid.empty()) {
    plan.runs = o.runs > 0 ? o.runs : kDefaultRuns;
    return plan;
  }
  // counted with the bounds in sight: six axes of 10000 would overflow
  long cells = 1;
  for (const GridAxis& a : plan.grid) {
    if (a.count > kMaxCells / cells)
      Usage("--grid: expected at most " + std::to_string(kMaxCells) + " cells in all, got more in '" + o.grid + "'");
    cells *= a.count;
  }
  plan.per_cell = o.runs;
  if (plan.per_cell > kMaxRuns / cells)
    Usage("--runs: expected at most " + std::to_string(kMaxRuns) + " runs in all, got " + std::to_string(cells) +
          " cells of " + std::to_string(plan.per_cell));
  plan.runs = cells * std::max(1L, plan.per_cell);
  return plan;
}

Json FactsOf(const CampaignOptions& o, const Setup& s, const FlownFiles& files) {
  Json facts;
  facts["scenario"] = fs::path(s.mission.scenario_path).filename().string();
  facts["dispersions"] = fs::path(s.plan.dispersions.path).filename().string();
  facts["inputs_digest"] =
      Digest(s.mission.scenario_text + '\0' + s.mission.keys_text + '\0' + s.plan.dispersions.text);
  facts["seed"] = s.plan.seed;
  facts["runs"] = s.plan.runs;
  facts["grid"] = o.grid;
  facts["runs_per_cell"] = s.plan.per_cell;
  facts["until_s"] = o.until;
  facts["dt_s"] = o.dt;
  facts["goal"] = flight::GoalText(s.mission.scenario.goal);
  facts["lander_max_impact_speed_mps"] = nullptr;  // the nominal flight's lander says (FlyNominal)
  facts["classes_digest"] = files.classes_digest;
  facts["modules_digest"] = files.modules_digest;
  Json nominal = Json::object();
  for (int q = 0; q < kQuantityCount; ++q)
    nominal[Info(static_cast<Quantity>(q)).name] =
        std::isnan(s.mission.nominal[q]) ? Json(nullptr) : Json(s.mission.nominal[q]);
  facts["nominal"] = nominal;
  return facts;
}

}  // namespace

// CPU seconds of this process and of the runs' processes it has waited for.
double CpuSeconds() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

int RunCampaign(const CampaignOptions& o) {
  if (!o.merge.empty()) return Merge(o);
  if (o.jobs < 0 || o.jobs > kMaxJobs) Usage("--jobs: expected a whole number of processes from 1 to 1024");
  if (!(o.until > 0) || !std::isfinite(o.until)) Usage("--until: expected a finite number of seconds above 0");
  if (!(o.timeout >= 0 && o.timeout <= kMaxTimeout))
    Usage("--timeout: expected a number of seconds above 0, at most 86400");
  long shard_k = 1, shard_n = 1;
  if (!o.shard.empty()) ParseShard(o.shard, shard_k, shard_n);

  Setup s;
  const std::string scenario = o.scenario.empty() ? o.scenario_dir + "/mars_edl.scn" : o.scenario;
  std::string dispersions = o.dispersions;
  if (dispersions.empty()) {
    fs::path p(scenario);
    dispersions = (p.parent_path() / (p.stem().string() + ".dispersions.toml")).string();
  }
  // usage first, then the inputs: nothing is written for a campaign that cannot start
  s.plan = MakePlan(o, Dispersions{});
  s.mission = LoadMission(scenario);
  // success is what the scenario says it is
  if (!s.mission.scenario.goal.Stated())
    throw host::HostError(host::kExitDataErr, scenario +
                                                  ": expected a goal to count success by, a line 'Goal Landed "
                                                  "VESSEL' in the environment block");
  s.plan.dispersions = LoadDispersions(dispersions);
  CheckApplicable(s.mission, s.plan.dispersions);
  for (const GridAxis& a : s.plan.grid) {
    const std::string name = Info(a.quantity).name;
    if (std::isnan(s.mission.nominal[static_cast<int>(a.quantity)])) Usage("--grid: " + scenario + " has no " + name);
    if (!InRange(a.quantity, a.from) || !InRange(a.quantity, a.to))
      Usage("--grid: expected " + name + " within " + RangeText(a.quantity) + ", got " + Exact(a.from) + ":" +
            Exact(a.to));
  }
  if (shard_n > s.plan.runs) Usage("--shard: expected no more shards than runs (" + std::to_string(s.plan.runs) + ")");
  s.first = s.plan.runs * (shard_k - 1) / shard_n;
  s.end = s.plan.runs * shard_k / shard_n;
  s.flight = {o.config_dir, o.module_dir, o.until, o.dt};
  s.facts = FactsOf(o, s, PinModules(o.config_dir, o.module_dir));
  if (!o.shard.empty()) s.facts["shard"] = o.shard;
  // every run is a plain scenario the host must accept: the nominal one is tried here
  {
    const RunInputs nominal = MakeRun(s.mission, s.mission.nominal);
    host::ParseScenario(nominal.scenario, scenario);
  }
  s.out = o.out.empty() ? fs::path("out") / (fs::path(scenario).stem().string() + "-campaign") : fs::path(o.out);
  std::error_code ec;
  fs::create_directories(s.out, ec);
  if (ec || !fs::is_directory(s.out))
    throw host::HostError(host::kExitCantCreate, "cannot write directory " + s.out.string());
  // what an earlier campaign wrote there goes first, so that no summary is left beside rows it
  // does not describe
  for (const char* name : {"runs.csv", "summary.json", "summary.txt", "campaign.html"}) fs::remove(s.out / name, ec);
  fs::remove_all(s.out / "failures", ec);

  s.timeout = o.timeout;
  const int jobs = o.jobs > 0 ? o.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  const Flown flown = FlyRuns(s, jobs, o.progress);
  const double runs_wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double runs_cpu = CpuSeconds() - cpu;
  if (!flown.signal) WriteReplays(s.out / "failures", flown.replays, s.flight, jobs, flown.timeout);
  const double replays_wall = std::chrono::duration<double>(Clock::now() - start).count() - runs_wall;
  const std::string stopped = flown.signal
                                  ? std::string("by ") + flight::SignalName(flown.signal) + " after " +
                                        std::to_string(flown.runs) + " of " + std::to_string(s.end - s.first) + " runs"
                                  : std::string();
  WriteResults(s.out, s.facts, s.plan, stopped);
  // CPU time rather than wall-clock time times processes: on a busy machine the two part
  std::printf("  %ld runs in %.1f s of wall-clock time on %d process(es) (%.3f s of CPU time a run)", flown.runs,
              runs_wall, jobs, flown.runs > 0 ? runs_cpu / static_cast<double>(flown.runs) : 0.0);
  if (!flown.replays.empty() && !flown.signal)
    std::printf("; the replays of %zu failed runs in %.1f s", flown.replays.size(), replays_wall);
  std::printf("\n");
  if (flown.signal) {
    std::fflush(stdout);
    std::fprintf(stderr, "quarn: campaign stopped %s; runs.csv, the summaries and campaign.html cover them, in %s\n",
                 stopped.c_str(), s.out.c_str());
    return flight::StopExitCode(flown.signal);
  }
  return 0;
}

}  // namespace campaign
