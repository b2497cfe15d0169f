// Touchdowns judged the same at every step by the class's limit on the speed at which any part
// meets the ground: the lander (3 m/s) hard, soft, sliding and tilted; the capsule (7 m/s)
// whatever its parachute does to its size.
#include <cstdio>
#include <string>

#include "ground_fixture.h"

namespace {

using physics_test::GroundTest;

constexpr const char* kLander =
    "BEGIN_SHIPS\nVelquin:QUARN/quarn_vlqn\n  STATUS Orbiting Mars\n  RPOS 4000000 0 0\n"
    "  DSC 3 2 0.0000\nEND\nEND_SHIPS\n";  // descent over: the module holds its engines at 0

struct Landing {
  const char* what;
  double down, across;  // m/s at the moment of contact
  double tilt;          // deg about the lander's x axis
  const char* verdict;  // cause of the crash, "" for none
};

class LandingTest : public GroundTest {
 protected:
  // Drops the lander as the case says and flies it for 4 s at step dt: the cause of its crash
  // (or "") and the time its touchdown was written.
  std::string Fly(const Landing& c, double dt, double& touchdown_t, double& contact_t) {
    world_.reset();
    Load(kLander);
    host::Vessel& lander = *World().FindByName("Velquin");
    const double gap = 0.05;
    Drop(lander, Tilted(c.tilt * RAD), gap, c.down, c.across);
    const double start = std::sqrt(c.down * c.down - 2 * G() * gap);
    contact_t = (c.down - start) / G();
    Run(4.0, dt);
    auto td = World().Events().Named("touchdown");
    touchdown_t = td.empty() ? -1 : td[0]->t;
    return Verdict("Velquin");
  }
};

TEST_F(LandingTest, VerdictsAreTheSameAtEveryStep) {
  const Landing cases[] = {
      {"level at 2 m/s", 2, 0, 0, ""},          {"level at 4 m/s", 4, 0, 0, "impact"},
      {"level at 6 m/s", 6, 0, 0, "impact"},    {"level at 10 m/s", 10, 0, 0, "impact"},
      {"level at 30 m/s", 30, 0, 0, "impact"},  {"1.2 m/s down sliding at 10 m/s", 1.2, 10, 0, ""},
      {"tilted 20 deg at 2 m/s", 2, 0, 20, ""},
  };
  for (const Landing& c : cases) {
    std::string row;
    for (double dt : {0.02, 0.01, 0.005, 0.0025}) {
      SCOPED_TRACE(std::string(c.what) + " at dt " + std::to_string(dt));
      double touchdown_t = 0, contact_t = 0;
      std::string verdict = Fly(c, dt, touchdown_t, contact_t);
      EXPECT_EQ(verdict, c.verdict);
      // written at the moment of contact, not at the end of its step
      EXPECT_NEAR(touchdown_t, contact_t, 1e-6);
      row += " | " + (verdict.empty() ? std::string("landed") : "crash " + verdict);
    }
    std::printf("%-32s%s\n", c.what, row.c_str());
  }
}

TEST_F(LandingTest, CapsuleUnderItsOpenParachuteIsJudgedLikeAnyOther) {
  struct Case {
    double down;
    const char* verdict;
  };
  for (Case c : {Case{42.4, "impact"}, Case{5, ""}}) {
    world_.reset();
    host::Vessel& capsule = Create("QUARN/quarn_edl_capsule", "Capsule", Ground(), {0, 0, 0}, {0, 0, 0});
    capsule.iface->SetSize(15);  // as when its parachute is open
    Drop(capsule, ZDown(), 0.2, c.down);
    Run(2, 0.01);
    EXPECT_EQ(Verdict("Capsule"), c.verdict) << c.down;
  }
}

}  // namespace
