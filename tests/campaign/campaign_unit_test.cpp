// The campaign's pieces against closed forms: draws from (seed, run) alone and their
// distributions, the Wilson interval and percentiles, the landing ellipse, the entry state a
// run's scenario reaches (vis-viva and angular momentum), outcomes from a flight's record, the
// nominal air of the scenario's own model, and refused dispersion files and grids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "aggregate.h"
#include "air_conditions.h"
#include "atmosphere.h"
#include "dispersions.h"
#include "math3.h"
#include "mission.h"
#include "outcomes.h"
#include "replays.h"
#include "sampling.h"
#include "scenario.h"
#include "world.h"

namespace {

using namespace campaign;
namespace fs = std::filesystem;

constexpr double kDeg = M_PI / 180;
std::string MissionScenario() { return std::string(QUARN_SOURCE_DIR) + "/data/scenarios/mars_edl.scn"; }

// SplitMix64 as its authors state it: a generator whose state steps by the golden gamma, each
// output the state's finaliser. A draw is three outputs chained through (seed, run, stream).
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
};

TEST(Sampling, DrawsAreSplitMix64OverSeedRunAndStream) {
  // the published first outputs from state 0
  SplitMix64 g{0};
  EXPECT_EQ(g.Next(), 0xe220a8397b1dcdafull);
  EXPECT_EQ(g.Next(), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(g.Next(), 0x06c45d188009454full);
  auto model = [](std::uint64_t seed, std::uint64_t run, std::uint64_t stream) {
    const std::uint64_t z = SplitMix64{SplitMix64{SplitMix64{seed}.Next() ^ run}.Next() ^ stream}.Next();
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
  };
  for (const auto& [seed, run, stream] : {std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>{1, 0, 0},
                                          {7, 123, 4},
                                          {0xffffffffffffffffull, 999999, 11}})
    EXPECT_EQ(UniformDraw(seed, run, stream), model(seed, run, stream)) << seed << " " << run << " " << stream;
  // uniform on (0, 1): mean 1/2, variance 1/12
  double sum = 0, sum2 = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double u = UniformDraw(1, i, 0);
    ASSERT_GT(u, 0);
    ASSERT_LT(u, 1);
    sum += u;
    sum2 += u * u;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.003);
  EXPECT_NEAR(sum2 / n - 0.25, 1.0 / 12, 0.002);
}

TEST(Sampling, NormalQuantileMatchesTheTable) {
  EXPECT_NEAR(NormalQuantile(0.5), 0, 1e-15);
  EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-12);
  EXPECT_NEAR(NormalQuantile(0.001), -3.090232306167814, 1e-12);
  EXPECT_NEAR(NormalQuantile(1e-10), -6.361340902404056, 1e-9);  // 0.5 erfc(-x / sqrt 2) = 1e-10
}

TEST(Sampling, TruncatedNormalStaysInItsBoundsWithItsMoments) {
  Spread s;
  s.distribution = Distribution::Normal;
  s.sigma = 2;
  s.min = 9;
  s.max = 1e300;
  // a normal around 10 truncated one sigma below: mean 10 + sigma phi(-0.5)/(1 - Phi(-0.5))
  double sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const double x = FromUniform(s, 10, UniformDraw(3, i, 1));
    ASSERT_GE(x, 9);
    sum += x;
  }
  const double phi = std::exp(-0.125) / std::sqrt(2 * M_PI), tail = 0.5 * std::erfc(-0.5 / std::sqrt(2.0));
  EXPECT_NEAR(sum / n, 10 + 2 * phi / tail, 0.01);
}

// Mean and standard deviation of a normal (mu, sigma) truncated to [a, b].
void TruncatedMoments(double mu, double sigma, double a, double b, double& mean, double& sd) {
  auto pdf = [](double x) { return std::exp(-x * x / 2) / std::sqrt(2 * M_PI); };
  auto cdf = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double al = (a - mu) / sigma, be = (b - mu) / sigma, z = cdf(be) - cdf(al);
  const double shift = (pdf(al) - (std::isinf(be) ? 0 : pdf(be))) / z;
  mean = mu + sigma * shift;
  const double bterm = std::isinf(be) ? 0 : be * pdf(be);
  sd = sigma * std::sqrt(1 + (al * pdf(al) - bterm) / z - shift * shift);
}

TEST(Sampling, SpreadsWithoutAStatedMeanOrBoundAgainstTheirClosedForms) {
  // the mission's scale height: normal around the scenario's nominal 11.1 km, sigma 500 m,
  // truncated to 9.5 to 12.5 km (mean 2.8 m low, sd 492 m); and a wind given neither mean
  // bound nor min, which the host's range truncates at 0: a half-normal (mean sigma sqrt(2/pi))
  const Mission m = LoadMission(MissionScenario());
  Plan plan;
  plan.dispersions = LoadDispersions(std::string(QUARN_SOURCE_DIR) + "/data/scenarios/mars_edl.dispersions.toml");
  plan.dispersions.spreads[static_cast<int>(Quantity::WindSpeed)] =
      ParseDispersions("[wind_speed]\ndistribution = \"normal\"\nmean = 0\nsigma = 5\n", "w.toml")
          .Of(Quantity::WindSpeed);
  plan.seed = 5;
  const int n = 200000;
  double h = 0, h2 = 0, w = 0, w2 = 0, lowest = 1e9;
  for (int i = 0; i < n; ++i) {
    const Values v = ValuesOf(plan, m, i);
    const double x = v[static_cast<int>(Quantity::ScaleHeight)], y = v[static_cast<int>(Quantity::WindSpeed)];
    h += x;
    h2 += x * x;
    w += y;
    w2 += y * y;
    lowest = std::min(lowest, y);
  }
  double mean = 0, sd = 0;
  TruncatedMoments(11100, 500, 9500, 12500, mean, sd);
  EXPECT_NEAR(h / n, mean, 4 * sd / std::sqrt(n));
  EXPECT_NEAR(std::sqrt(h2 / n - (h / n) * (h / n)), sd, 4 * sd / std::sqrt(2.0 * n));
  TruncatedMoments(0, 5, 0, INFINITY, mean, sd);
  EXPECT_GE(lowest, 0);
  EXPECT_NEAR(w / n, mean, 4 * sd / std::sqrt(n));
  EXPECT_NEAR(std::sqrt(w2 / n - (w / n) * (w / n)), sd, 4 * sd / std::sqrt(2.0 * n));
}

TEST(Sampling, GridCellsTakeTheFirstAxisSlowest) {
  const Mission m = LoadMission(MissionScenario());
  Plan plan;
  plan.grid = ParseGrid("density=0.8:1.2:3,wind_speed=0:10:2");
  plan.per_cell = 2;  // two runs a cell: runs 2c and 2c + 1 fly cell c
  const std::vector<std::pair<double, double>> cells = {{0.8, 0}, {0.8, 10}, {1.0, 0}, {1.0, 10}, {1.2, 0}, {1.2, 10}};
  for (long run = 0; run < 12; ++run) {
    const Values v = ValuesOf(plan, m, run);
    EXPECT_EQ(plan.CellOf(run), run / 2);
    EXPECT_DOUBLE_EQ(v[static_cast<int>(Quantity::Density)], cells[run / 2].first) << run;
    EXPECT_DOUBLE_EQ(v[static_cast<int>(Quantity::WindSpeed)], cells[run / 2].second) << run;
  }
}

TEST(Aggregation, WilsonIntervalClosedFormsAndSymmetry) {
  const double z = 1.959963984540054, z2 = z * z;
  double lo = 0, hi = 0;
  // none or all of n: the open end is z^2 / (n + z^2) from 0 or 1
  WilsonInterval(0, 10, z, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_NEAR(hi, z2 / (10 + z2), 1e-12);
  WilsonInterval(40, 40, z, lo, hi);
  EXPECT_NEAR(lo, 40 / (40 + z2), 1e-12);
  EXPECT_EQ(hi, 1);
  // k of n mirrors n - k of n, and holds k / n
  double lo2 = 0, hi2 = 0;
  WilsonInterval(95, 100, z, lo, hi);
  WilsonInterval(5, 100, z, lo2, hi2);
  EXPECT_NEAR(lo, 1 - hi2, 1e-12);
  EXPECT_NEAR(hi, 1 - lo2, 1e-12);
  EXPECT_LT(lo, 0.95);
  EXPECT_GT(hi, 0.95);
  // inside: Newcombe's published score intervals (Statistics in Medicine 17, 1998, table II)
  for (const auto& [k, n, want_lo, want_hi] :
       {std::tuple{81, 263, 0.2553, 0.3662}, std::tuple{15, 148, 0.0624, 0.1605}, std::tuple{1, 29, 0.0061, 0.1718}}) {
    WilsonInterval(k, n, z, lo, hi);
    EXPECT_NEAR(lo, want_lo, 5e-5) << k << "/" << n;
    EXPECT_NEAR(hi, want_hi, 5e-5) << k << "/" << n;
  }
}

TEST(Aggregation, PercentilesAndRankCorrelation) {
  std::vector<double> v;
  for (int i = 0; i <= 100; ++i) v.push_back(i);
  EXPECT_DOUBLE_EQ(Quantile(v, 0.01), 1);
  EXPECT_DOUBLE_EQ(Quantile(v, 0.5), 50);
  EXPECT_DOUBLE_EQ(Quantile(v, 0.99), 99);
  EXPECT_DOUBLE_EQ(RankCorrelation({1, 2, 3, 4}, {10, 40, 90, 160}), 1);
  EXPECT_DOUBLE_EQ(RankCorrelation({1, 2, 3, 4}, {4, 3, 2, 1}), -1);
  EXPECT_TRUE(std::isnan(RankCorrelation({1, 2, 3}, {1, 1, 1})));
}

TEST(Aggregation, EllipseOfAKnownSpreadAndFailureByInput) {
  // landed runs on a tilted 3:1 ellipse: axes along (cos 30, sin 30) with sigmas 3 km and 1 km
  std::vector<RunRow> rows;
  const double a = 30 * kDeg;
  for (int i = 0; i < 4000; ++i) {
    RunRow r;
    r.index = i;
    r.figures.fill(NAN);
    r.inputs.fill(0);
    const double u = 3000 * NormalQuantile(UniformDraw(5, i, 0)), w = 1000 * NormalQuantile(UniformDraw(5, i, 1));
    r.figures[kDownrange] = 500 + u * std::cos(a) - w * std::sin(a);
    r.figures[kCrossrange] = u * std::sin(a) + w * std::cos(a);
    r.inputs[static_cast<int>(Quantity::Density)] = UniformDraw(5, i, 2);
    // failures only in the thinnest fifth of the air
    r.outcome = r.inputs[static_cast<int>(Quantity::Density)] < 0.2 ? Outcome::CrashHard : Outcome::Landed;
    rows.push_back(r);
  }
  const Summary s = Aggregate(rows, 1);
  const double k = std::sqrt(-2 * std::log(0.01));  // 99 % of a two-dimensional normal
  EXPECT_NEAR(s.ellipse.major, 3000 * k, 0.05 * 3000 * k);
  EXPECT_NEAR(s.ellipse.minor, 1000 * k, 0.05 * 1000 * k);
  EXPECT_NEAR(s.ellipse.angle, 30, 2);
  EXPECT_NEAR(s.ellipse.center_down, 500, 100);
  ASSERT_FALSE(s.drivers.empty());
  EXPECT_EQ(s.drivers[0].quantity, Quantity::Density);
  EXPECT_GT(s.drivers[0].correlation, 0.4);
  EXPECT_EQ(s.drivers[0].decile_success[0], 0);
  EXPECT_EQ(s.drivers[0].decile_success[9], 1);
  EXPECT_EQ(s.outcomes[static_cast<int>(Outcome::CrashHard)] + s.landed, 4000);
}

TEST(Aggregation, WhereNothingLandsTheTouchdownSpeedRanksTheInputs) {
  // every run crashes; the touchdown speed follows the thrust factor and not the wind
  std::vector<RunRow> rows;
  for (int i = 0; i < 200; ++i) {
    RunRow r;
    r.index = i;
    r.figures.fill(NAN);
    r.inputs.fill(1);
    r.inputs[static_cast<int>(Quantity::LanderThrust)] = 0.95 + 0.1 * UniformDraw(9, i, 0);
    r.inputs[static_cast<int>(Quantity::WindSpeed)] = 15 * UniformDraw(9, i, 1);
    r.figures[kTouchdownVspeed] = 3 + 10 * (r.inputs[static_cast<int>(Quantity::LanderThrust)] - 0.95);
    r.outcome = r.figures[kTouchdownVspeed] > 3.5 ? Outcome::CrashHard : Outcome::CrashTipped;
    rows.push_back(r);
  }
  const Summary s = Aggregate(rows, 1, 3.5);
  EXPECT_EQ(s.touchdowns, 200);
  EXPECT_EQ(s.over_limit, s.outcomes[static_cast<int>(Outcome::CrashHard)]);
  ASSERT_EQ(s.drivers.size(), 2u);  // only the inputs that vary
  EXPECT_TRUE(std::isnan(s.drivers[0].correlation));
  EXPECT_EQ(s.drivers[0].quantity, Quantity::LanderThrust);
  EXPECT_NEAR(s.drivers[0].vspeed_correlation, 1, 1e-12);
  EXPECT_LT(std::fabs(s.drivers[1].vspeed_correlation), 0.3);
}

// A moment of the mission watch's, by its name alone.
flight::Moment Named(const char* what) {
  flight::Moment m;
  m.what = what;
  return m;
}

// The records of flights as the world leaves them. One that landed: the sequence flown, the
// lander let go by the capsule, at rest within its limits, the goal met.
FlightRecord Landed() {
  FlightRecord f;
  for (const char* what : {"capsule released", "lander created", "parachute deployed", "heat shield jettisoned",
                           "lander released", "lander touchdown", "goal met"})
    f.moments.push_back(Named(what));
  f.outcome.verdict = flight::Verdict::kMet;
  f.outcome.vessel = "Velquin";
  flight::GoalRecord& lander = f.outcome.record;
  lander.existed = lander.carried = lander.released = lander.touched_down = true;
  f.touchdown_propellant = 19;
  VesselEnd capsule, end;
  capsule.class_name = "QUARN/quarn_edl_capsule";
  end.name = "Velquin";
  end.class_name = "QUARN/quarn_vlqn";
  capsule.landed = end.landed = true;
  f.ends = {capsule, end};
  return f;
}

// One whose lander the host judged crashed: its cause, and the propellant it touched down with.
FlightRecord Crashed(host::CrashCause cause, double propellant) {
  FlightRecord f = Landed();
  f.outcome.verdict = flight::Verdict::kFailed;
  f.outcome.record.crashed = true;
  f.outcome.record.crash.cause = cause;
  f.touchdown_propellant = propellant;
  return f;
}

// Above its drag limit the capsule breaks up and stays: its state line says so (the mission
// watch's "capsule broke up"), and it deletes the lander it still holds, which the host records
// as the lander's link ending with it and its deletion, never as a release. No parachute, no
// heat shield jettisoned: the capsule falls on as it is.
FlightRecord BrokenUp() {
  FlightRecord f;
  for (const char* what : {"capsule released", "lander created", "capsule broke up"}) f.moments.push_back(Named(what));
  f.outcome.verdict = flight::Verdict::kFailed;
  f.outcome.vessel = "Velquin";
  flight::GoalRecord& lander = f.outcome.record;
  lander.existed = lander.carried = lander.deleted = true;
  lander.deleted_by = lander.deleted_on = "KTX_Capsule";
  VesselEnd capsule;
  capsule.class_name = "QUARN/quarn_edl_capsule";
  capsule.landed = capsule.crashed = true;
  f.ends = {capsule};
  return f;
}

TEST(Replays, TheFirstFiveOfEachFailureAndNoneOfLandingsOrFaults) {
  using O = Outcome;
  const std::vector<O> runs = {O::CrashHard, O::Landed,    O::CrashHard,  O::Fault,     O::CrashTipped,
                               O::CrashHard, O::CrashHard, O::Landed,     O::CrashHard, O::CrashHard,
                               O::Fault,     O::CrashHard, O::CrashTipped};
  ReplayPicker picker;
  std::vector<long> picked;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    RunRow r;
    r.index = static_cast<long>(i);
    r.outcome = runs[i];
    if (picker.Take(r)) picked.push_back(r.index);
  }
  EXPECT_EQ(picked, (std::vector<long>{0, 2, 4, 5, 6, 8, 12}));
  EXPECT_EQ(ReplayFileName(153), "run-0153.replay.html");
}

TEST(Outcomes, EachFromTheRecordOfItsFlight) {
  auto without = [](FlightRecord f, const char* what) {
    f.moments.erase(
        std::remove_if(f.moments.begin(), f.moments.end(), [&](const flight::Moment& m) { return m.what == what; }),
        f.moments.end());
    return f;
  };
  auto hard = [] { return Crashed(host::CrashCause::kImpact, 19); };
  FlightRecord gone = hard(), kept = Landed(), carried = hard(), never = Landed(), flying = Landed();
  gone.outcome.record.crashed = false;  // deleted in free flight by something else
  gone.outcome.record.deleted = true;
  kept.outcome.verdict = flight::Verdict::kOpen;  // on board at the end
  kept.outcome.record.released = false;
  carried.outcome.record.crashed_on = "KTX_Capsule";  // let go only once they had hit the ground
  never.outcome.verdict = flight::Verdict::kOpen;
  never.outcome.record = {};
  flying.outcome.verdict = flight::Verdict::kOpen;
  // resumed on the ground, it tipped over: no touchdown in this run, so no tank read at one
  FlightRecord resumed = Crashed(host::CrashCause::kTipped, 0);
  resumed.outcome.record.touched_down = false;
  const std::vector<std::pair<FlightRecord, Outcome>> cases = {
      {Landed(), Outcome::Landed},
      {BrokenUp(), Outcome::CapsuleBreakUp},
      {without(hard(), "parachute deployed"), Outcome::NoParachute},
      {without(hard(), "heat shield jettisoned"), Outcome::HeatShieldKept},
      {gone, Outcome::LanderDeleted},
      {kept, Outcome::LanderNotReleased},
      {carried, Outcome::LanderNotReleased},
      {never, Outcome::LanderNotReleased},
      {hard(), Outcome::CrashHard},
      {Crashed(host::CrashCause::kTipped, 19), Outcome::CrashTipped},
      {Crashed(host::CrashCause::kImpact, 0), Outcome::CrashTankEmpty},
      {Crashed(host::CrashCause::kTipped, 0), Outcome::CrashTankEmpty},
      {resumed, Outcome::CrashTipped},
      {flying, Outcome::StillFlying},
  };
  for (const auto& [record, outcome] : cases)
    EXPECT_EQ(OutcomeName(Classify(record)), std::string(OutcomeName(outcome)));
}

TEST(Outcomes, DownrangeAndCrossrangeOfASiteOffTheTrack) {
  // the nominal site on the equator, the track heading east; crossrange is positive to the right
  const double radius = 3.3895e6, step = 1000 / radius;  // 1 km of arc
  Site nominal{true, 0, 0, M_PI / 2};
  for (const auto& [dlat, dlon, down, cross] : {std::tuple{0.0, 1.0, 1000.0, 0.0}, std::tuple{1.0, 0.0, 0.0, -1000.0},
                                                std::tuple{-2.0, -1.0, -1000.0, 2000.0}}) {
    FlightRecord f = Landed();
    f.ends[1].latitude = dlat * step;
    f.ends[1].longitude = dlon * step;
    const RunRow r = RowOf(0, 0, Values{}, f, nominal, radius);
    EXPECT_NEAR(r.figures[kDownrange], down, 1e-6) << dlat << " " << dlon;
    EXPECT_NEAR(r.figures[kCrossrange], cross, 1e-6) << dlat << " " << dlon;
  }
}

// The entry interface the run's start state reaches, by vis-viva and angular momentum.
void EntryState(const std::string& scenario_text, double& speed, double& angle) {
  host::Scenario sc = host::ParseScenario(scenario_text, "run.scn");
  host::StandardLines s;
  for (const host::ScenarioLine& l : sc.vessels[0].lines) host::ParseStandardLine(l.text.c_str(), s);
  const double gm = 4.2828e13, r = 3.3895e6 + 125e3;
  const double r0 = length(s.rpos), v0 = length(s.rvel);
  speed = std::sqrt(v0 * v0 + 2 * gm * (1 / r - 1 / r0));
  angle = -std::acos(length(crossp(s.rpos, s.rvel)) / (r * speed)) / kDeg;
}

TEST(MissionRuns, EntryStateMovesByTheDrawnAmounts) {
  const Mission m = LoadMission(MissionScenario());
  EXPECT_NEAR(m.nominal[static_cast<int>(Quantity::EntrySpeed)], 5600, 1);
  EXPECT_NEAR(m.nominal[static_cast<int>(Quantity::EntryAngle)], -12, 0.01);
  EXPECT_EQ(m.nominal[static_cast<int>(Quantity::ReleaseTime)], 10);
  // the nominal values leave the scenario and the key script as they were
  const RunInputs same = MakeRun(m, m.nominal);
  EXPECT_EQ(same.scenario, m.scenario_text);
  EXPECT_EQ(same.keys, m.keys_text);

  for (const auto& [dv, dgamma] : {std::pair{25.0, 0.0}, std::pair{0.0, -1.5}, std::pair{-40.0, 2.0}}) {
    Values v = m.nominal;
    v[static_cast<int>(Quantity::EntrySpeed)] += dv;
    v[static_cast<int>(Quantity::EntryAngle)] += dgamma;
    double speed = 0, angle = 0;
    EntryState(MakeRun(m, v).scenario, speed, angle);
    EXPECT_NEAR(speed, v[static_cast<int>(Quantity::EntrySpeed)], 1e-3) << dv << " " << dgamma;
    EXPECT_NEAR(angle, v[static_cast<int>(Quantity::EntryAngle)], 1e-5) << dv << " " << dgamma;
  }
}

// One of the bus's axes (0 x, 1 y, 2 z: its nose) in a run's scenario, global axes.
VECTOR3 Axis(const std::string& scenario_text, int axis) {
  host::Scenario sc = host::ParseScenario(scenario_text, "run.scn");
  host::StandardLines s;
  for (const host::ScenarioLine& l : sc.vessels[0].lines) host::ParseStandardLine(l.text.c_str(), s);
  return host::Col(host::MatrixFromAngles(s.arot * kDeg), axis);
}
VECTOR3 Nose(const std::string& scenario_text) { return Axis(scenario_text, 2); }

TEST(MissionRuns, NominalScaleHeightIsThatOfTheAirTheScenarioChooses) {
  const Mission exponential = LoadMission(MissionScenario());
  EXPECT_NEAR(exponential.nominal[static_cast<int>(Quantity::ScaleHeight)], 11100, 1);  // 0.020 exp(-h / 11.1 km)
  // the same mission in the other model of Mars's air
  std::string text = exponential.scenario_text;
  text.insert(text.find("BEGIN_ENVIRONMENT\n") + 18, "  Atmosphere Mars glenn\n");
  const fs::path path = fs::temp_directory_path() / ("quarn-glenn-" + std::to_string(::getpid()) + ".scn");
  std::ofstream(path) << text;
  const Mission glenn = LoadMission(path.string());
  fs::remove(path);
  const double h = glenn.nominal[static_cast<int>(Quantity::ScaleHeight)];
  EXPECT_EQ(h, host::DatumScaleHeight(*host::MarsGlennAtmosphere()));
  EXPECT_GT(std::fabs(h - 11100), 100) << h;
}

TEST(MissionRuns, PointingErrorTurnsTheNoseAndReleaseTimeMovesTheKey) {
  const Mission m = LoadMission(MissionScenario());
  Values v = m.nominal;
  v[static_cast<int>(Quantity::PointingPitch)] = 0.6;
  v[static_cast<int>(Quantity::PointingYaw)] = -0.8;
  v[static_cast<int>(Quantity::ReleaseTime)] = 10.25;
  const RunInputs run = MakeRun(m, v);
  const double turned = std::acos(dotp(Nose(run.scenario), Nose(m.scenario_text))) / kDeg;
  EXPECT_NEAR(turned, 1.0, 1e-4);  // 0.6 and 0.8 degrees at right angles
  // and which way: the nose toward the bus's +y by the pitch error, toward its -x by the yaw error
  const VECTOR3 nose = Nose(run.scenario);
  EXPECT_NEAR(dotp(nose, Axis(m.scenario_text, 1)), std::sin(0.6 * kDeg) * std::cos(0.8 * kDeg), 1e-7);
  EXPECT_NEAR(dotp(nose, Axis(m.scenario_text, 0)), std::sin(0.8 * kDeg), 1e-7);
  host::KeyScript keys = host::ParseKeyScript(run.keys, "run.keys");
  bool found = false;
  for (const host::KeyCommand& c : keys.commands)
    if (c.text == "J") found = c.t == 10.25;
  EXPECT_TRUE(found) << run.keys;
}

TEST(MissionRuns, ConditionsOfTheDayBecomeScenarioLines) {
  const Mission m = LoadMission(MissionScenario());
  Values v = m.nominal;
  v[static_cast<int>(Quantity::Density)] = 0.85;
  v[static_cast<int>(Quantity::WindSpeed)] = 7.5;
  v[static_cast<int>(Quantity::WindDirection)] = 200;
  v[static_cast<int>(Quantity::LanderThrust)] = 0.98;
  const host::Scenario sc = host::ParseScenario(MakeRun(m, v).scenario, "run.scn");
  const host::AirConditions& mars = sc.conditions.air.at("Mars");
  EXPECT_EQ(mars.density_factor, 0.85);
  ASSERT_EQ(mars.wind.size(), 1u);
  EXPECT_EQ(mars.wind[0].speed, 7.5);
  EXPECT_EQ(mars.wind[0].from, 200);
  EXPECT_EQ(sc.conditions.classes.at("QUARN/quarn_vlqn").thrust, 0.98);
}

struct BadFile {
  const char* text;
  int line;
  const char* expected;
};

class DispersionFileRefused : public testing::TestWithParam<BadFile> {};

TEST_P(DispersionFileRefused, WithItsLineAndWhatWasExpected) {
  try {
    ParseDispersions(GetParam().text, "bad.toml");
    FAIL() << "accepted:\n" << GetParam().text;
  } catch (const host::HostError& e) {
    EXPECT_EQ(e.code, host::kExitDataErr);
    const std::string what = e.what();
    const std::string where = "bad.toml:" + std::to_string(GetParam().line) + ": expected ";
    EXPECT_EQ(what.rfind(where, 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().expected), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DispersionFileRefused,
    testing::Values(
        BadFile{"# fine\n[densty]\ndistribution = \"normal\"\nsigma = 0.1\n", 2, "a known quantity"},
        BadFile{"[density]\ndistribution = \"normal\"\nsigma = -0.1\n", 3, "sigma not negative"},
        BadFile{"[density]\ndistribution = \"uniform\"\nmin = 1.2\nmax = 0.8\n", 4, "max not below min"},
        BadFile{"[density]\ndistribution = \"normal\"\nsigma = 0.1\nsigma 2\n", 4, "a line of TOML"},
        BadFile{"[density]\ndistribution = \"gauss\"\n", 2, "\"normal\", \"uniform\" or \"fixed\""},
        BadFile{"[density]\ndistribution = \"uniform\"\nmin = 1\nmax = 2\nsigma = 3\n", 5, "only min and max"},
        BadFile{"[density]\ndistribution = \"normal\"\nsigma = \"wide\"\n", 3, "sigma to be a finite number"},
        BadFile{"density = 1.2\n", 1, "[density] to be a table"},
        BadFile{"[density]\ndistribution = \"normal\"\nsigma = 0.1\nmin = 0.8\nmax = 1.2\nmean = 1.3\n", 6,
                "mean within min and max"},
        BadFile{"[scale_height]\ndistribution = \"uniform\"\nmin = 500\nmax = 12000\n", 3,
                "min within [1000, 100000], got 500"},
        BadFile{"[release_time]\ndistribution = \"normal\"\nmean = -1\nsigma = 1\n", 3, "mean within [0, inf)"}));

TEST(Dispersions, TheMissionsFileReadsAndEverySpreadNamesItsSource) {
  const std::string path = std::string(QUARN_SOURCE_DIR) + "/data/scenarios/mars_edl.dispersions.toml";
  const Dispersions d = LoadDispersions(path);
  for (int q = 0; q < kQuantityCount; ++q)
    EXPECT_NE(d.spreads[q].distribution, Distribution::Fixed) << Info(static_cast<Quantity>(q)).name;
  CheckApplicable(LoadMission(MissionScenario()), d);
}

TEST(Grid, ReadsAxesAndRefusesWhatItCannotUse) {
  const std::vector<GridAxis> g = ParseGrid("entry_angle=-10:-16:13,density=0.7:1.3:13");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].quantity, Quantity::EntryAngle);
  EXPECT_DOUBLE_EQ(g[0].At(12), -16);
  EXPECT_DOUBLE_EQ(g[1].At(6), 1.0);
  for (const char* bad :
       {"", "entry=1:2:3", "density=0.7:1.3", "density=0.7:1.3:0", "density=a:1:2", "density=1:2:2,density=1:2:2"}) {
    try {
      ParseGrid(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const host::HostError& e) {
      EXPECT_EQ(e.code, host::kExitUsage) << bad;
    }
  }
}

}  // namespace
