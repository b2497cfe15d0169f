// `quarn campaign` as a user runs it: the same bytes for any number of processes and for
// merged shards, a failed run reproduced by `quarn run` of its written scenario, one undispersed
// run equal to `quarn fly`, runs that fault or hang recorded while the campaign goes on, a stop
// signal that keeps the runs flown, and what it refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../cli/quarn_process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::LinesOf;
using testing_support::RunQuarn;
using testing_support::Slurp;
using testing_support::StartQuarn;
using testing_support::WaitQuarn;

// A vessel that aborts its run's process in air thicker than 1.25 times the nominal and hangs
// in air thinner than 0.75 times (tests/campaign/fault), with its own class files.
const std::string kFault = std::string(QUARN_SOURCE_DIR) + "/tests/campaign/fault";
const std::string kFaultCampaign =
    "campaign " + kFault + "/fault.scn --config " + kFault + "/config --dispersions none.toml --progress none";

// Runs that fail, each its own way: air from a fifth to 0.6 of its nominal density, where the
// capsule meets the ground before it lets the lander go, wind, and the lander's engines.
const char* const kWideDispersions = R"(
[density]
distribution = "uniform"
min = 0.2
max = 0.6
[wind_speed]
distribution = "uniform"
min = 0
max = 15
[wind_direction]
distribution = "uniform"
min = 0
max = 360
[lander_thrust]
distribution = "normal"
sigma = 0.02
)";

// Every file under a directory, by relative path.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& f : fs::recursive_directory_iterator(dir))
    if (f.is_regular_file()) out[fs::relative(f.path(), dir).string()] = Slurp(f.path());
  return out;
}

// The same files under both directories, byte for byte; a difference is named, not printed.
void ExpectSameFiles(const std::map<std::string, std::string>& expected, const fs::path& dir) {
  const auto actual = Files(dir);
  std::vector<std::string> want, got;
  for (const auto& f : expected) want.push_back(f.first);
  for (const auto& f : actual) got.push_back(f.first);
  ASSERT_EQ(got, want) << dir;
  for (const auto& [name, bytes] : expected) EXPECT_TRUE(actual.at(name) == bytes) << dir / name << " differs";
}

// runs.csv as rows of named fields.
std::vector<std::map<std::string, std::string>> Rows(const fs::path& csv) {
  std::vector<std::string> lines = LinesOf(Slurp(csv));
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> header;
  auto split = [](const std::string& line) {
    std::vector<std::string> w(1);
    for (char c : line) {
      if (c == ',')
        w.emplace_back();
      else
        w.back() += c;
    }
    return w;
  };
  header = split(lines.at(0));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> w = split(lines[i]);
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < header.size() && k < w.size(); ++k) row[header[k]] = w[k];
    rows.push_back(row);
  }
  return rows;
}

class CampaignTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarn-campaign-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "wide.toml") << kWideDispersions;
    std::ofstream(dir_ / "none.toml") << "# nothing varies\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  testing_support::QuarnResult Quarn(const std::string& args) { return RunQuarn(dir_, args, QUARN_EXE); }
  fs::path dir_;
};

TEST_F(CampaignTest, SameBytesForAnyNumberOfProcessesAndForMergedShards) {
  // the mission from 300 s on, before the parachute opens: each run costs a third of a whole one
  auto start = Quarn(std::string("run ") + QUARN_SOURCE_DIR +
                     "/data/scenarios/mars_edl.scn --until 300 --out start "
                     "--progress none");
  ASSERT_EQ(start.code, 0) << start.err;
  const std::string common = "campaign start/final.scn --dispersions wide.toml --runs 6 --seed 11 --progress none";
  auto one = Quarn(common + " --jobs 1 --out one");
  ASSERT_EQ(one.code, 0) << one.err;
  auto two = Quarn(common + " --jobs 2 --out two");
  ASSERT_EQ(two.code, 0) << two.err;
  const auto whole = Files(dir_ / "one");
  ExpectSameFiles(whole, dir_ / "two");
  for (const char* f : {"runs.csv", "summary.json", "summary.txt", "campaign.html"}) EXPECT_TRUE(whole.count(f)) << f;

  std::string shards;
  for (int k = 1; k <= 4; ++k) {
    const std::string out = "shard" + std::to_string(k);
    auto r = Quarn(common + " --jobs 2 --shard " + std::to_string(k) + "/4 --out " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    shards += " " + out;
  }
  auto merged = Quarn("campaign merge" + shards + " --out merged");
  ASSERT_EQ(merged.code, 0) << merged.err;
  ExpectSameFiles(whole, dir_ / "merged");
  // the printed summary is the file's, and a shard missing is refused
  EXPECT_NE(merged.out.find(whole.at("summary.txt")), std::string::npos);
  EXPECT_EQ(Quarn("campaign merge shard1 shard2 shard4 --out partial").code, 65);
  // and so is a merge into one of its shards, which is left as it was
  const auto shard3 = Files(dir_ / "shard3");
  EXPECT_EQ(Quarn("campaign merge" + shards + " --out shard3/").code, 64);
  ExpectSameFiles(shard3, dir_ / "shard3");
  // a shard cut short, or flown with other class files, is refused before anything is written:
  // the merge's folder keeps what the last merge wrote
  fs::copy(dir_ / "shard2", dir_ / "cut");
  const std::vector<std::string> lines = LinesOf(Slurp(dir_ / "shard2" / "runs.csv"));
  std::ofstream cut(dir_ / "cut" / "runs.csv", std::ios::trunc);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) cut << lines[i] << '\n';
  cut.close();
  fs::copy(std::string(QUARN_SOURCE_DIR) + "/data/config", dir_ / "config", fs::copy_options::recursive);
  std::ofstream(dir_ / "config" / "vessels" / "QUARN" / "quarn_edl_capsule.cfg", std::ios::app)
      << "MaxImpactSpeed = 100\n";
  auto other = Quarn(common + " --jobs 2 --shard 2/4 --out other --config config");
  ASSERT_EQ(other.code, 0) << other.err;
  for (const auto& [second, why] : {std::pair<std::string, std::string>{"cut", "run 2 is missing or out of place"},
                                    {"other", "its campaign.classes_digest differs"}}) {
    auto refused = Quarn("campaign merge shard1 " + second + " shard3 shard4 --out merged");
    EXPECT_EQ(refused.code, 65) << second;
    EXPECT_NE(refused.err.find(why), std::string::npos) << refused.err;
    ExpectSameFiles(whole, dir_ / "merged");
  }
  for (const auto& f : fs::directory_iterator(dir_))
    EXPECT_EQ(f.path().filename().string().find(".merge-"), std::string::npos) << f.path() << " left behind";

  // a failed run: its scenario and keys, and `quarn run` of them ends the same way
  const auto rows = Rows(dir_ / "one" / "runs.csv");
  ASSERT_EQ(rows.size(), 6u);
  const std::map<std::string, std::string>* failed = nullptr;
  for (const auto& r : rows)
    if (r.at("outcome") != "landed" && !failed) failed = &r;
  ASSERT_NE(failed, nullptr) << "no run failed: widen the dispersions of this test";
  const std::string name = "failures/run-" + std::string(4 - failed->at("index").size(), '0') + failed->at("index");
  ASSERT_TRUE(whole.count(name + ".scn") && whole.count(name + ".keys"));
  // flown to rest as the campaign flies it, with the campaign's limit
  auto rerun = Quarn("run one/" + name + ".scn --out rerun --progress none --until rest --limit 900");
  ASSERT_EQ(rerun.code, 0) << rerun.err;
  const std::string events = Slurp(dir_ / "rerun" / "events.jsonl");
  std::string cause;
  bool touched = false, released = false;
  for (const std::string& line : LinesOf(events)) {
    const json e = json::parse(line);
    if (e["vessel"] != "Velquin") continue;
    if (e["event"] == "detached" && !released) {
      released = true;
      EXPECT_NEAR(e["alt"].get<double>(), std::stod(failed->at("release_alt")), 1e-6);
    }
    if (e["event"] == "touchdown" && !touched) {
      touched = true;
      EXPECT_NEAR(e["t"].get<double>(), std::stod(failed->at("touchdown_t")), 1e-6);
      // a wreck let go on the ground has no touchdown speed of its own
      if (!failed->at("touchdown_vspeed").empty()) {
        EXPECT_NEAR(-e["vspeed"].get<double>(), std::stod(failed->at("touchdown_vspeed")), 1e-8);  // 10 digits
      }
    }
    if (e["event"] == "crash" && cause.empty()) cause = e["cause"];
  }
  EXPECT_EQ(released, !failed->at("release_alt").empty());
  EXPECT_EQ(touched, !failed->at("touchdown_t").empty());
  const std::string outcome = failed->at("outcome");
  const std::map<std::string, std::string> causes = {{"crash_hard_touchdown", "impact"}, {"crash_tipped", "tipped"}};
  if (causes.count(outcome)) {
    EXPECT_EQ(cause, causes.at(outcome));
  } else if (outcome == "crash_tank_empty" || outcome == "lander_not_released") {
    EXPECT_EQ(cause.empty(), failed->at("touchdown_t").empty()) << outcome;  // it crashed where it met the ground
  } else {
    EXPECT_EQ(cause, "") << outcome;
  }
  // and it ends where the campaign's run ended
  const std::vector<std::string> telemetry = LinesOf(Slurp(dir_ / "rerun" / "telemetry.csv"));
  ASSERT_GT(telemetry.size(), 1u);
  EXPECT_NEAR(std::stod(telemetry.back()), std::stod(failed->at("end_t")), 0.1);
  // the first failed run of its kind has a replay, the page `quarn run` of it writes
  ASSERT_TRUE(whole.count(name + ".replay.html"));
  EXPECT_TRUE(whole.at(name + ".replay.html") == Slurp(dir_ / "rerun" / "replay.html"));
}

TEST_F(CampaignTest, OneUndispersedRunIsTheFlightOfQuarnFly) {
  auto camp = Quarn("campaign --dispersions none.toml --runs 1 --progress none --out camp");
  ASSERT_EQ(camp.code, 0) << camp.err;
  auto fly = Quarn("fly --out fly");
  ASSERT_EQ(fly.code, 0) << fly.err;
  const auto rows = Rows(dir_ / "camp" / "runs.csv");
  ASSERT_EQ(rows.size(), 1u);
  std::string verdict;  // the flight's outcome, as its last outcome event says
  for (const std::string& line : LinesOf(Slurp(dir_ / "fly" / "events.jsonl"))) {
    const json e = json::parse(line);
    if (e["event"] == "outcome") verdict = e["verdict"];
    if (e["vessel"] != "Velquin") continue;
    if (e["event"] == "touchdown") {
      EXPECT_NEAR(std::stod(rows[0].at("touchdown_t")), e["t"].get<double>(), 1e-6);
      EXPECT_NEAR(std::stod(rows[0].at("touchdown_vspeed")), -e["vspeed"].get<double>(), 1e-6);
      EXPECT_NEAR(std::stod(rows[0].at("touchdown_hspeed")), e["hspeed"].get<double>(), 1e-6);
    }
    if (e["event"] == "detached") {
      EXPECT_NEAR(std::stod(rows[0].at("release_alt")), e["alt"].get<double>(), 1e-6);
    }
  }
  EXPECT_EQ(verdict, "met");  // the mission's goal: the lander landed
  EXPECT_EQ(rows[0].at("outcome"), "landed");
  // landed where the flight's saved scenario puts it, and measured from that same site
  const std::string saved = Slurp(dir_ / "fly" / "final.scn");
  const std::size_t at = saved.find("\n  POS ", saved.find("Velquin:"));
  ASSERT_NE(at, std::string::npos);
  double lon = 0, lat = 0;
  ASSERT_EQ(std::sscanf(saved.c_str() + at, "\n  POS %lf %lf", &lon, &lat), 2);
  EXPECT_NEAR(std::stod(rows[0].at("latitude")), lat, 1e-8);
  EXPECT_NEAR(std::stod(rows[0].at("longitude")), lon, 1e-8);
  EXPECT_NEAR(std::stod(rows[0].at("downrange")), 0, 1e-3);
  EXPECT_NEAR(std::stod(rows[0].at("crossrange")), 0, 1e-3);
}

// Steeper than about -27 degrees the capsule's drag passes its 132 kN limit: it breaks up, deletes
// the lander it holds and falls on. What the world records says so, and no release is read into
// the lander's deletion.
TEST_F(CampaignTest, SteepEntryBreaksTheCapsuleUp) {
  auto r = Quarn("campaign --grid entry_angle=-20:-35:2 --jobs 2 --progress none --out grid");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = Rows(dir_ / "grid" / "runs.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("outcome"), "landed");
  EXPECT_EQ(rows[1].at("outcome"), "capsule_breakup");
  EXPECT_GT(std::stod(rows[1].at("peak_drag")), 132000);
  EXPECT_EQ(rows[1].at("release_t"), "");
  EXPECT_EQ(rows[1].at("chute_t"), "");
  EXPECT_EQ(json::parse(Slurp(dir_ / "grid" / "summary.json"))["outcomes"]["capsule_breakup"], 1);

  // flown again, the run says what became of its lander
  auto again = Quarn("run grid/failures/run-0001.scn --until rest --limit 900 --progress none --out again");
  ASSERT_EQ(again.code, 0) << again.err;
  const std::vector<std::string> events = LinesOf(Slurp(dir_ / "again" / "events.jsonl"));
  bool deleted = false;
  json last;  // the last outcome event: the run's outcome
  for (const std::string& line : events) {
    const json e = json::parse(line);
    if (e["event"] == "outcome") last = e;
    if (e["vessel"] == "Velquin" && e["event"] == "deleted") deleted = e["by"] == "KTX_Capsule";
    if (e["event"] == "crash") {
      EXPECT_TRUE(e.value("discarded", false)) << line;  // the capsule and the bus
    }
  }
  EXPECT_TRUE(deleted);
  ASSERT_FALSE(last.is_null());
  EXPECT_EQ(last["verdict"], "failed");
  EXPECT_NE(last["text"].get<std::string>().find("Velquin deleted by KTX_Capsule, which carried it"), std::string::npos)
      << last.dump();
}

TEST_F(CampaignTest, RunsThatDieOrHangAreFaultsWithTheirScenarioAndTheCampaignGoesOn) {
  // air at 0.2, 0.6, 1.07 and 1.5 times the nominal: a run that computes for ever, one that waits
  // for ever, one that flies, one whose process aborts
  auto r = Quarn(kFaultCampaign + " --grid density=0.2:1.5:4 --timeout 2 --jobs 2 --out out");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = Rows(dir_ / "out" / "runs.csv");
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"fault", "no result within 2 s of CPU time"},
      {"fault", "next to no CPU time used in 2 s of wall-clock time"},
      {"landed", ""},  // the probe stands on the ground: its goal met
      {"fault", "died of signal " + std::to_string(SIGABRT)}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("outcome"), expected[i].first) << i;
    EXPECT_NE(rows[i].at("fault").find(expected[i].second), std::string::npos) << i << ": " << rows[i].at("fault");
  }
  // each with the scenario that reproduces it
  EXPECT_NE(Slurp(dir_ / "out" / "failures" / "run-0000.scn").find("AtmosphereDensityFactor Mars 0.2"),
            std::string::npos);
  EXPECT_NE(Slurp(dir_ / "out" / "failures" / "run-0003.scn").find("AtmosphereDensityFactor Mars 1.5"),
            std::string::npos);
  const json summary = json::parse(Slurp(dir_ / "out" / "summary.json"));
  EXPECT_EQ(summary["outcomes"]["fault"], 3);
}

// A run's limit is its own CPU time: eight runs that each compute for half a second, all at once
// on this machine's cores, finish within a limit of 1.5 s however long they wait for a core.
TEST_F(CampaignTest, ARunsLimitDoesNotDependOnHowManyRunBesideIt) {
  auto r = Quarn(kFaultCampaign + " --grid density=1.15:1.2:8 --timeout 1.5 --jobs 8 --out out");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = Rows(dir_ / "out" / "runs.csv");
  ASSERT_EQ(rows.size(), 8u);
  for (const auto& row : rows) EXPECT_EQ(row.at("outcome"), "landed") << row.at("fault");
}

// A draw no scenario can state (an entry speed no conic from the start reaches) is a fault with
// its reason, and the campaign goes on to its summary and page.
TEST_F(CampaignTest, AnUnflyableDrawIsAFaultAndTheCampaignGoesOn) {
  auto start = Quarn(std::string("run ") + QUARN_SOURCE_DIR +
                     "/data/scenarios/mars_edl.scn --until 300 --out start --progress none");
  ASSERT_EQ(start.code, 0) << start.err;
  // from 300 s on, 3462 m/s at the entry interface is the fastest the bus's conic can have
  auto r = Quarn(
      "campaign start/final.scn --dispersions none.toml --grid entry_speed=1600:3500:20 --jobs 2 "
      "--progress none --out out");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rows = Rows(dir_ / "out" / "runs.csv");
  ASSERT_EQ(rows.size(), 20u);
  for (std::size_t i = 0; i < 19; ++i) EXPECT_NE(rows[i].at("outcome"), "fault") << i << ": " << rows[i].at("fault");
  EXPECT_EQ(rows[19].at("outcome"), "fault");
  EXPECT_NE(rows[19].at("fault").find("no conic from the start state reaches 3500 m/s"), std::string::npos)
      << rows[19].at("fault");
  const json summary = json::parse(Slurp(dir_ / "out" / "summary.json"));
  EXPECT_EQ(summary["runs"], 20);
  EXPECT_EQ(summary["outcomes"]["fault"], 1);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "campaign.html"));
  // every other run that did not land can be flown again; the fault has no scenario to keep
  for (std::size_t i = 0; i < 19; ++i) {
    const std::string scn = "run-00" + std::string(i < 10 ? "0" : "") + rows[i].at("index") + ".scn";
    if (rows[i].at("outcome") != "landed") {
      EXPECT_TRUE(fs::exists(dir_ / "out" / "failures" / scn)) << scn;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "out" / "failures" / "run-0019.scn"));
}

TEST_F(CampaignTest, StopSignalsEndTheCampaignWithTheRunsFlownWritten) {
  for (const auto& [sig, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
    SCOPED_TRACE(name);
    const std::string out = std::string("stopped-") + name;
    // three runs in the nominal air, then three that hang: the signal comes while one hangs
    std::vector<std::string> args = {"campaign",      kFault + "/fault.scn",
                                     "--config",      kFault + "/config",
                                     "--dispersions", "none.toml",
                                     "--grid",        "density=1:0.5:2",
                                     "--runs",        "3",
                                     "--jobs",        "1",
                                     "--timeout",     "100",
                                     "--progress",    "none",
                                     "--out",         out};
    const pid_t pid = StartQuarn(dir_, args, QUARN_EXE);
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    while (LinesOf(Slurp(dir_ / out / "runs.csv")).size() < 4 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      ::usleep(20000);
    const auto waited = std::chrono::steady_clock::now() - start;
    ::kill(pid, sig);
    // which wait took the time, should one be slow
    SCOPED_TRACE("the first three runs took " + std::to_string(std::chrono::duration<double>(waited).count()) + " s");
    ASSERT_EQ(WaitQuarn(pid), 128 + sig) << Slurp(dir_ / "stderr.txt");
    // the hanging run was not waited for to its timeout, and is not among the runs
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
    const auto rows = Rows(dir_ / out / "runs.csv");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_EQ(row.at("outcome"), "landed");
    const json summary = json::parse(Slurp(dir_ / out / "summary.json"));
    EXPECT_EQ(summary["runs"], 3);
    EXPECT_EQ(summary["stopped"], std::string("by ") + name + " after 3 of 6 runs");
    EXPECT_NE(Slurp(dir_ / out / "summary.txt").find("STOPPED"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / out / "campaign.html"));
    EXPECT_NE(Slurp(dir_ / "stderr.txt").find(std::string("campaign stopped by ") + name), std::string::npos);
    // a stopped campaign is not a shard to merge
    auto merged = Quarn("campaign merge " + out + " --out merged");
    EXPECT_EQ(merged.code, 65);
    EXPECT_NE(merged.err.find("stopped"), std::string::npos) << merged.err;
  }
}

TEST_F(CampaignTest, RefusesBadUsageAndBadFilesBeforeWritingAnything) {
  std::ofstream(dir_ / "bad.toml") << "[density]\ndistribution = \"uniform\"\nmin = 1.3\nmax = 0.7\n";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  std::ofstream(dir_ / "thin.toml") << "[density]\ndistribution = \"uniform\"\nmin = 0\nmax = 1\n";
  std::ofstream(dir_ / "gale.toml") << "[wind_speed]\ndistribution = \"normal\"\nmean = -5\nsigma = 1\n"
                                       "min = -10\nmax = 10\n";
  std::ofstream(dir_ / "thrust.toml") << "[lander_thrust]\ndistribution = \"fixed\"\nvalue = 1e308\n";
  const std::string axis = "=0:1:10000";
  const std::vector<Case> cases = {
      {"campaign --runs 0", 64, "--runs"},
      {"campaign --runs -1", 64, "--runs: expected a whole number of runs from 1 to 10000000"},
      {"campaign --runs 12345678901234567890", 64, "--runs: expected a whole number"},
      {"campaign --runs 5x", 64, "--runs: expected a whole number"},
      {"campaign --seed -1", 64, "--seed: expected a whole number from 0 to 18446744073709551615"},
      {"campaign --seed 18446744073709551616", 64, "--seed: expected"},
      {"campaign --jobs 0", 64, "--jobs: expected a whole number of processes from 1 to 1024"},
      {"campaign --shard 5/4", 64, "--shard: expected K/N with 1 <= K <= N"},
      {"campaign --shard ''", 64, "--shard: expected K/N"},
      {"campaign --timeout 0", 64, "--timeout"},
      {"campaign --timeout -1", 64, "--timeout: expected a number of seconds above 0, at most 86400"},
      {"campaign --grid density=1:2", 64, "--grid: expected"},
      {"campaign --grid ''", 64, "--grid: expected name=from:to:count"},
      {"campaign --grid entry_angle=-10:-16:10000,density=0.7:1.3:10000,wind_speed=0:5:10000", 64,
       "--grid: expected at most 100000 cells"},
      {"campaign --grid entry_angle" + axis + ",density" + axis + ",wind_speed" + axis + ",capsule_drag" + axis +
           ",lander_drag" + axis + ",lander_thrust" + axis,
       64, "--grid: expected at most 100000 cells"},
      {"campaign --grid density=0.7:1.3:100 --runs 200000", 64, "--runs: expected at most 10000000 runs in all"},
      {"campaign --grid density=0:2:3", 64, "--grid: expected density within (0, 100], got 0:2"},
      {"campaign --grid wind_speed=-5:5:3", 64, "--grid: expected wind_speed within [0, 1000]"},
      {"campaign --dispersions bad.toml", 65, "bad.toml:4: expected in [density] max not below min"},
      {"campaign --dispersions thin.toml", 65, "thin.toml:3: expected in [density] min within (0, 100], got 0"},
      {"campaign --dispersions gale.toml", 65, "gale.toml:3: expected in [wind_speed] mean within [0, 1000]"},
      {"campaign --dispersions thrust.toml", 65, "thrust.toml:3: expected in [lander_thrust] value within (0, 100]"},
      {"campaign --dispersions missing.toml", 66, "missing.toml"},
      {"campaign --dispersions .", 66, "cannot open dispersion file .: not a file"},
      {"campaign --dispersions ''", 64, "--dispersions: expected a file"},
      {"campaign merge nowhere", 66, "nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = Quarn(c.args + " --out out");
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "runs.csv")) << c.args;
  }
}

}  // namespace
