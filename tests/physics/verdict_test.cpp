// Touchdowns judged the same at every step by the class's limits on how fast any part comes
// down at the ground and moves over it as it meets it: the lander hard, soft and sliding, heat
// shields tumbling onto their rims, boxes whatever the order of their feet; and the capsule
// (7 m/s) whatever its parachute does to its size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ground_fixture.h"

namespace {

using physics_test::GroundTest;

std::string Format(const char* format, double x) {
  char text[32];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

constexpr const char* kLander =
    "BEGIN_SHIPS\nVelquin:QUARN/quarn_vlqn\n  STATUS Orbiting Mars\n  RPOS 4000000 0 0\n"
    "  DSC 3 2 0.0000\nEND\nEND_SHIPS\n";  // descent over: the module holds its engines at 0

// The box of the ground tests with its feet listed the other way round.
constexpr const char* kBoxReversed =
    "EmptyMass = 1000\nSize = 2\nPMI = 1.08 1.08 0.67\nCrossSections = 6 6 4\n"
    "Touchdown = 1 -1 -0.5\nTouchdown = -1 -1 -0.5\nTouchdown = 0 -1 1\n";

enum class Make { kLander, kShield, kBox, kBoxReversed, kBoxFourFeet };

struct Landing {
  const char* what;
  Make make;
  double tilt;          // deg about x, nose down, from standing on its base
  double gap;           // m from its lowest foot down to the ground at the start
  double down, across;  // m/s at the moment of contact; down 0: it falls from rest
  double rate;          // rad/s about x (positive turns its nose up)
  const char* verdict;  // the crash and the limit it passed, "" for none
};

class VerdictTest : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    AddClass("test/box_reversed", kBoxReversed);
  }

  host::Vessel& Make(Make make) {
    switch (make) {
      case Make::kLander:
        Load(kLander);
        return *World().FindByName("Velquin");
      case Make::kShield:
        return Create("QUARN/quarn_htshld", "V", Ground(), {0, 0, 0}, {0, 0, 0});
      case Make::kBoxReversed:
        return Create("test/box_reversed", "V", Ground(), {0, 0, 0}, {0, 0, 0});
      case Make::kBox:
      case Make::kBoxFourFeet:
        break;
    }
    host::Vessel& box = Create("test/box", "V", Ground(), {0, 0, 0}, {0, 0, 0});
    if (make == Make::kBoxFourFeet) {
      // the first three in a line across the front, the fourth behind
      const TOUCHDOWNVTX feet[4] = {{{-1, -1, 1}, 3e4, 1e4, 0.5, 0.5},
                                    {{0, -1, 1}, 3e4, 1e4, 0.5, 0.5},
                                    {{1, -1, 1}, 3e4, 1e4, 0.5, 0.5},
                                    {{0, -1, -1}, 3e4, 1e4, 0.5, 0.5}};
      box.iface->SetTouchdownPoints(feet, 4);
    }
    return box;
  }

  // The crash of the vessel as "cause" and, for an impact, "cause passed"; "" for none. An
  // impact's speed down goes to `speed`.
  std::string Judged(const host::Vessel& v, double* speed = nullptr) {
    for (const host::Event* e : World().Events().Named("crash")) {
      if (e->vessel != v.name) continue;
      std::string cause = std::get<std::string>(*e->Find("cause"));
      if (const host::Event::Value* passed = e->Find("passed")) cause += " " + std::get<std::string>(*passed);
      if (speed && e->Find("speed")) *speed = std::get<double>(*e->Find("speed"));
      return cause;
    }
    return "";
  }

  std::string Fly(const Landing& c, double dt, double* speed = nullptr) {
    world_.reset();
    host::Vessel& v = Make(c.make);
    // the shield stands on its heat-shield side (+z)
    const MATRIX3 standing = c.make == Make::kShield ? ZDown() : host::Identity3();
    Drop(v, host::Mul(standing, Tilted(c.tilt * RAD)), c.gap, c.down, c.across);
    v.state.kin.omega = {c.rate, 0, 0};
    Run(c.make == Make::kShield ? 12 : 6, dt);  // the shield's dampers settle it slowly
    return Judged(v, speed);
  }
};

TEST_F(VerdictTest, SameAtEveryStep) {
  const Landing cases[] = {
      // the lander: its legs take 4.3 m/s down and 1.2 m/s across
      {"lander level at 2 m/s", Make::kLander, 0, 0.05, 2, 0, 0, ""},
      {"lander level at 4 m/s", Make::kLander, 0, 0.05, 4, 0, 0, ""},
      {"lander level at 4.5 m/s", Make::kLander, 0, 0.05, 4.5, 0, 0, "impact down"},
      {"lander level at 10 m/s", Make::kLander, 0, 0.05, 10, 0, 0, "impact down"},
      {"lander tilted 20 deg at 2 m/s", Make::kLander, 20, 0.05, 2, 0, 0, ""},
      {"lander 0.5 m/s down, 1 m/s across", Make::kLander, 0, 0.05, 0.5, 1, 0, ""},
      {"lander 0.5 m/s down, 5 m/s across", Make::kLander, 0, 0.05, 0.5, 5, 0, "impact across"},
      {"lander 0.5 m/s down, 20 m/s across", Make::kLander, 0, 0.05, 0.5, 20, 0, "impact across"},
      {"lander 0.5 m/s down, 50 m/s across", Make::kLander, 0, 0.05, 0.5, 50, 0, "impact across"},
      // heat shields (3 m/s down, 1.2 across) tumbling slowly onto a rim
      {"shield flat from 0.3 m turning 0.2 rad/s", Make::kShield, 0, 0.3, 0, 0, 0.2, ""},
      {"shield at 10 deg from 0.1 m turning 0.1 rad/s", Make::kShield, 10, 0.1, 0, 0, 0.1, ""},
      {"shield at 20 deg from 0.2 m turning 0.4 rad/s", Make::kShield, 20, 0.2, 0, 0, 0.4, "impact down"},
      {"shield at 40 deg from 0.5 m turning -0.3 rad/s", Make::kShield, 40, 0.5, 0, 0, -0.3, "impact down"},
      {"shield at 30 deg from 2 m turning 1 rad/s", Make::kShield, 30, 2, 0, 0, 1, "impact down"},
      {"shield at 150 deg from 0.1 m turning 0.2 rad/s", Make::kShield, 150, 0.1, 0, 0, 0.2, "tipped"},
      {"shield at 100 deg from 0.3 m turning -0.5 rad/s", Make::kShield, 100, 0.3, 0, 0, -0.5, "impact down"},
      // one box, its feet in either order, upright and upside down
      {"box upright", Make::kBox, 0, 0.05, 1, 0, 0, ""},
      {"box, feet reversed, upright", Make::kBoxReversed, 0, 0.05, 1, 0, 0, ""},
      {"box upside down", Make::kBox, 180, 0.05, 1, 0, 0, "tipped"},
      {"box, feet reversed, upside down", Make::kBoxReversed, 180, 0.05, 1, 0, 0, "tipped"},
      // four feet, the first three in a line
      {"box on four feet upright", Make::kBoxFourFeet, 0, 0.05, 1, 0, 0, ""},
      {"box on four feet upside down", Make::kBoxFourFeet, 180, 0.05, 1, 0, 0, "tipped"},
      // turning fast onto its rear feet: they meet the ground well after its front one
      {"box nose down 20 deg turning 2 rad/s", Make::kBox, 20, 0.05, 1, 0, 2, "impact down"},
  };
  for (const Landing& c : cases) {
    std::string row;
    double fastest = 0, slowest = 1e9;  // the speed an impact is judged at
    for (double dt : {0.02, 0.01, 0.005, 0.0025, 0.001}) {
      SCOPED_TRACE(std::string(c.what) + " at dt " + std::to_string(dt));
      double speed = 0;
      const std::string verdict = Fly(c, dt, &speed);
      EXPECT_EQ(verdict, c.verdict);
      row += " | " + (verdict.empty() ? std::string("landed") : verdict);
      if (verdict != "impact down") continue;
      fastest = std::max(fastest, speed);
      slowest = std::min(slowest, speed);
      row += Format(" %.2f", speed);
    }
    std::printf("%-46s%s\n", c.what, row.c_str());
    // judged as each part meets the ground, not where a step happens to begin
    if (fastest > 0) {
      EXPECT_LT(fastest / slowest, 1.04) << c.what;
    }
  }
}

TEST_F(VerdictTest, BoxPlacedLandedStandsOnItsFeetWhateverTheirOrder) {
  for (const char* cls : {"test/box", "test/box_reversed"}) {
    world_.reset();
    Load(std::string("BEGIN_SHIPS\nBox:") + cls +
         "\n  STATUS Landed Mars\n  POS 20.0 10.0\n  HEADING 30.0\nEND\nEND_SHIPS\n");
    const host::Vessel& box = *World().FindByName("Box");
    const host::Kinematics& k = box.state.kin;
    EXPECT_NEAR(OriginHeight(box), 1.0, 1e-9) << cls << ": its feet 1 m below its origin";
    EXPECT_NEAR(dotp(host::Mul(k.R, VECTOR3{0, 1, 0}), unit(k.rpos)), 1.0, 1e-12) << cls << ": +y up";
  }
}

TEST_F(VerdictTest, WreckIsSavedAndResumedAsOne) {
  struct Wreck {
    Landing landing;
    const char* verdict;
    double figure;  // the speed down (impact) or the tilt (tipped) its line states
  };
  for (const Wreck& w : {Wreck{{"lander at 10 m/s", Make::kLander, 0, 0.05, 10, 0, 0, ""}, "impact down", 10},
                         Wreck{{"box upside down", Make::kBox, 180, 0.05, 1, 0, 0, ""}, "tipped", 180}}) {
    SCOPED_TRACE(w.landing.what);
    Fly(w.landing, 0.01);
    const std::string name = w.landing.make == Make::kLander ? "Velquin" : "V";
    ASSERT_TRUE(World().FindByName(name)->state.landed) << "at rest, pinned where it lies";
    const std::string line = SavedLine(name, "CRASH");
    const std::string cause = line.substr(0, line.find(' '));
    EXPECT_EQ(cause, std::string(w.verdict).substr(0, cause.size()));
    EXPECT_NEAR(std::stod(line.substr(cause.size())), w.figure, 1e-3);

    const std::string saved = World().SaveScenario();
    world_.reset();
    Load(saved);
    const host::Vessel& resumed = *World().FindByName(name);
    EXPECT_TRUE(resumed.state.crashed);
    EXPECT_EQ(SavedLine(name, "CRASH"), line);
    // its events say so from the start, as the whole run's did
    auto crash = World().Events().Named("crash");
    ASSERT_EQ(crash.size(), 1u);
    EXPECT_EQ(Judged(resumed), w.verdict);
    EXPECT_EQ(std::get<bool>(*crash[0]->Find("restored")), true);
    // and a wreck is judged no more
    Run(2, 0.01);
    EXPECT_EQ(World().Events().Named("crash").size(), 1u);
  }
}

TEST_F(VerdictTest, TouchdownIsWrittenAtTheMomentOfContact) {
  for (double dt : {0.02, 0.01, 0.005}) {
    world_.reset();
    host::Vessel& lander = Make(Make::kLander);
    const double gap = 0.05, down = 2;
    Drop(lander, Tilted(0), gap, down);
    Run(1, dt);
    auto td = World().Events().Named("touchdown");
    ASSERT_EQ(td.size(), 1u) << dt;
    // the fall from its start speed to 2 m/s, not the end of the step it happened in
    EXPECT_NEAR(td[0]->t, (down - std::sqrt(down * down - 2 * G() * gap)) / G(), 1e-6) << dt;
  }
}

TEST_F(VerdictTest, CapsuleUnderItsOpenParachuteIsJudgedLikeAnyOther) {
  struct Case {
    double down;
    const char* verdict;
  };
  for (Case c : {Case{42.4, "impact down"}, Case{5, ""}}) {
    world_.reset();
    host::Vessel& capsule = Create("QUARN/quarn_edl_capsule", "Capsule", Ground(), {0, 0, 0}, {0, 0, 0});
    capsule.iface->SetSize(15);  // as when its parachute is open
    Drop(capsule, ZDown(), 0.2, c.down);
    Run(2, 0.01);
    EXPECT_EQ(Judged(capsule), c.verdict) << c.down;
  }
}

}  // namespace
