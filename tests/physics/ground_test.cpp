// Vessels on the ground: a box sliding on its feet against a plane model of the same box, boxes
// that come down on their body, and the heat shield's crash at every step.
#include <cmath>
#include <cstdio>
#include <vector>

#include "ground_fixture.h"

namespace {

using physics_test::GroundTest;
using physics_test::kBoxFootDepth;
using physics_test::kBoxMass;
using physics_test::kBoxPitchInertia;

// The box in the plane of its heading: x forward, y up, pitch positive nose up; the front foot
// and the rear pair (one foot of twice the spring) 1 m below the cg, sliding with Coulomb
// friction mu. Integrated by classical Runge-Kutta at a small step: a reference independent of
// the host's implicit contact step.
struct PlaneBox {
  double x = 0, y = 0, pitch = 0, vx = 0, vy = 0, rate = 0;

  struct Foot {
    double along, share;  // m ahead of the cg; springs it stands for
  };
  static constexpr Foot kFeet[2] = {{1.0, 1.0}, {-0.5, 2.0}};

  void Derivatives(const double s[6], double g, double mu, double d[6]) const {
    const double w = 2 * M_PI * 2, k = kBoxMass * w * w / 3, c = 2 * kBoxMass * w / 3;
    double fx = 0, fy = -kBoxMass * g, torque = 0;
    for (const Foot& f : kFeet) {
      // offset from the cg turned by the pitch, and the foot's velocity
      const double rx = f.along * std::cos(s[2]) + kBoxFootDepth * std::sin(s[2]);
      const double ry = f.along * std::sin(s[2]) - kBoxFootDepth * std::cos(s[2]);
      const double h = s[1] + ry, hdot = s[4] + s[5] * rx, xdot = s[3] - s[5] * ry;
      if (h >= 0) continue;
      const double normal = std::max(0.0, f.share * (-k * h - c * hdot));
      const double friction = xdot > 0 ? -mu * normal : xdot < 0 ? mu * normal : 0;
      fx += friction;
      fy += normal;
      torque += rx * normal - ry * friction;
    }
    d[0] = s[3];
    d[1] = s[4];
    d[2] = s[5];
    d[3] = fx / kBoxMass;
    d[4] = fy / kBoxMass;
    d[5] = torque / kBoxPitchInertia;
  }

  void Run(double seconds, double g, double mu) {
    const double h = 1e-4;
    double s[6] = {x, y, pitch, vx, vy, rate};
    for (long n = std::lround(seconds / h); n > 0; --n) {
      double k1[6], k2[6], k3[6], k4[6], t[6];
      Derivatives(s, g, mu, k1);
      for (int i = 0; i < 6; ++i) t[i] = s[i] + 0.5 * h * k1[i];
      Derivatives(t, g, mu, k2);
      for (int i = 0; i < 6; ++i) t[i] = s[i] + 0.5 * h * k2[i];
      Derivatives(t, g, mu, k3);
      for (int i = 0; i < 6; ++i) t[i] = s[i] + h * k3[i];
      Derivatives(t, g, mu, k4);
      for (int i = 0; i < 6; ++i) s[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    }
    x = s[0], y = s[1], pitch = s[2], vx = s[3], vy = s[4], rate = s[5];
  }
};

TEST_F(GroundTest, BoxSlidingOnItsFeetMatchesThePlaneModel) {
  const double mu = 0.1, speed = 5;  // the class's friction along its heading
  for (double dt : {0.02, 0.01}) {
    world_.reset();
    host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
    Drop(box, Tilted(0), 0, 0, speed);
    PlaneBox ref;
    ref.y = kBoxFootDepth;
    ref.vx = speed;
    double t = 0;
    std::printf("sliding box at dt %.2f: t, pitch (deg), cg height (m), speed (m/s), host | plane model\n", dt);
    for (double until : {0.5, 1.0, 2.0, 4.0}) {
      Run(until - t, dt);
      ref.Run(until - t, G(), mu);
      t = until;
      const host::Kinematics& k = box.state.kin;
      const double pitch = std::asin(dotp(host::Mul(k.R, VECTOR3{0, 0, 1}), up_)) * DEG;
      const double height = OriginHeight(box), along = dotp(k.rvel, north_);
      std::printf("  %.1f s  %8.4f %8.5f %7.4f | %8.4f %8.5f %7.4f\n", t, pitch, height, along, ref.pitch * DEG, ref.y,
                  ref.vx);
      if (t < 1) continue;  // the settling into the springs is the host's step's own
      EXPECT_NEAR(pitch, ref.pitch * DEG, 0.01) << t;
      EXPECT_NEAR(height, ref.y, 5e-4) << t;
      EXPECT_NEAR(along, ref.vx, 2e-3) << t;
    }
    // steady sliding: the friction at the feet, d below the cg, pitches it nose down by
    // mu g d / (w^2 (1^2 + 2 0.5^2) / 3 - g d) (the springs' moment less the weight's as it
    // leans), and slows it at mu g
    const double w = 2 * M_PI * 2;
    EXPECT_NEAR(ref.pitch, -mu * G() * kBoxFootDepth / (w * w * 1.5 / 3 - kBoxFootDepth * G()), 1e-5);
    EXPECT_NEAR(ref.vx, speed - mu * G() * 4, 1e-3);
    EXPECT_TRUE(World().Events().Named("crash").empty());
  }
}

TEST_F(GroundTest, BoxLandingPitchedAndTurningMatchesThePlaneModel) {
  // nose down 10 degrees and pitching up, coming down at 1 m/s and sliding forward at 2 m/s: it
  // lands on its front foot, rocks onto the rear ones and slides on (its body clear of the
  // ground, which the plane model does not know)
  const double mu = 0.1;
  for (double dt : {0.02, 0.01}) {
    world_.reset();
    host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
    Drop(box, Tilted(10 * RAD), 0.05, 1, 2);
    box.state.kin.omega = {0.3, 0, 0};
    const host::Kinematics& k = box.state.kin;
    auto pitch = [&] { return std::asin(dotp(host::Mul(k.R, VECTOR3{0, 0, 1}), up_)); };
    const VECTOR3 start = k.rpos;
    PlaneBox ref;
    ref.y = OriginHeight(box);
    ref.pitch = pitch();
    ref.vx = dotp(k.rvel, north_);
    ref.vy = dotp(k.rvel, up_);
    ref.rate = k.omega.x;
    double t = 0;
    std::printf("landing box at dt %.2f: t, pitch (deg), cg height (m), speed (m/s), run (m), host | plane model\n",
                dt);
    for (double until : {0.5, 1.0, 2.0, 3.0}) {
      Run(until - t, dt);
      ref.Run(until - t, G(), mu);
      t = until;
      const double run = dotp(k.rpos - start, north_);
      std::printf("  %.1f s  %8.4f %8.5f %7.4f %7.4f | %8.4f %8.5f %7.4f %7.4f\n", t, pitch() * DEG, OriginHeight(box),
                  dotp(k.rvel, north_), run, ref.pitch * DEG, ref.y, ref.vx, ref.x);
      // the landing itself is the host's step's own: what it leaves is the models' both, the
      // speed (the friction's impulse is mu times the normal's) at once, the pose once settled
      if (t < 1) continue;
      EXPECT_NEAR(dotp(k.rvel, north_), ref.vx, 2e-3) << t;
      EXPECT_NEAR(OriginHeight(box), ref.y, 5e-4) << t;
      EXPECT_NEAR(run, ref.x, 0.02) << t;
      if (t < 2) continue;
      EXPECT_NEAR(pitch() * DEG, ref.pitch * DEG, 0.01) << t;
    }
    EXPECT_TRUE(World().Events().Named("crash").empty());
  }
}

TEST_F(GroundTest, BoxComingDownOnItsBodyRestsOnItAboveTheGround) {
  struct Case {
    double tilt;          // deg about x, nose down; 180 upside down
    double down;          // m/s at the moment the first point meets the ground
    const char* verdict;  // tipped beyond the body's own edge, or back onto its feet
  };
  for (Case c : {Case{180, 1, "tipped"}, Case{180, 2.5, "tipped"}, Case{90, 1, "tipped"}, Case{70, 1, "tipped"},
                 Case{-75, 1, "tipped"}, Case{-45, 1, ""}}) {
    SCOPED_TRACE("tilt " + std::to_string(c.tilt) + " at " + std::to_string(c.down));
    world_.reset();
    host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
    MATRIX3 R = Local(Tilted(c.tilt * RAD));
    // the box's lowest corner 5 cm up
    double lowest = 0;
    for (double x : {-1.0, 1.0})
      for (double y : {-1.0, 1.0})
        for (double z : {-1.5, 1.5}) lowest = std::min(lowest, dotp(host::Mul(R, VECTOR3{x, y, z}), up_));
    host::Body& mars = Ground();
    VECTOR3 r = up_ * (mars.radius + 0.05 - lowest);
    World().Place(box, mars, r, up_ * -std::sqrt(c.down * c.down - 2 * G() * 0.05), R, {0, 0, 0});
    // the corners of its body: the box, its bottom 0.17 m above its feet (the clearance)
    double deepest = 1e9;
    Run(10, 0.01, [&] {
      const host::Kinematics& k = box.state.kin;
      for (double x : {-1.0, 1.0})
        for (double y : {-0.83, 1.0})
          for (double z : {-1.5, 1.5})
            deepest = std::min(deepest, length(k.rpos + host::Mul(k.R, VECTOR3{x, y, z})) - mars.radius);
    });
    std::printf("box at %.0f deg, %.1f m/s: origin %.3f m up, deepest body corner %.4f m, %s\n", c.tilt, c.down,
                OriginHeight(box), deepest, Verdict("Box").c_str());
    EXPECT_GT(deepest, -0.015);
    EXPECT_GT(OriginHeight(box), 0.95);  // on a face of the 2 x 2 x 3 m box, or on its feet
    EXPECT_TRUE(box.state.landed) << "at rest";
    EXPECT_EQ(Verdict("Box"), c.verdict);
    EXPECT_LE(World().Events().Named("crash").size(), 1u);
  }
}

// A wreck carried keeps the verdict it has: only what was whole crashes with its carrier.
TEST_F(GroundTest, WhatRidesOnACrashingVesselCrashesWithIt) {
  AddClass("test/physics_rig", "Module = quarn_physics_rig\n");
  for (bool wreck : {false, true}) {
    SCOPED_TRACE(wreck ? "a wreck on board" : "whole on board");
    world_.reset();
    host::Vessel& front = Create("test/physics_rig", "Front", Ground(), {0, 0, 0}, {0, 0, 0});
    host::Vessel& back = Create("test/physics_rig", "Back", Mars(), {0, 0, 0}, {0, 0, 0});
    if (wreck) {
      back.state.crashed = true;
      back.state.crash.cause = host::CrashCause::kTipped;
      back.state.crash.tilt = 80;
    }
    ASSERT_TRUE(front.iface->AttachChild(World().Handle(back), front.iface->GetAttachmentHandle(false, 0),
                                         back.iface->GetAttachmentHandle(true, 0)));
    Drop(front, Tilted(0), 0.05, 10);
    Run(1, 0.01);
    auto crash = World().Events().Named("crash");
    ASSERT_EQ(crash.size(), wreck ? 1u : 2u);
    EXPECT_EQ(crash[0]->vessel, "Front");
    if (wreck) {
      EXPECT_EQ(back.state.crash.cause, host::CrashCause::kTipped);
      EXPECT_EQ(back.state.crash.tilt, 80);
    } else {
      EXPECT_EQ(crash[1]->vessel, "Back");
      EXPECT_EQ(crash[0]->t, crash[1]->t);
      EXPECT_EQ(Verdict("Back"), "impact");
    }
  }
}

// A box on 64 feet, more points than a contact set holds: the 48 listed first in a row along its
// left edge, 16 along its right. Dropped level, every foot meets the ground at once; the right
// row, the set's lowest as the box leans onto it, holds it level and above the ground.
TEST_F(GroundTest, AFullSetOfContactsKeepsThePointsNearestTheGround) {
  constexpr int kLeft = 48, kRight = 16, kFeet = kLeft + kRight;
  host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
  TOUCHDOWNVTX feet[kFeet];
  for (int k = 0; k < kFeet; ++k) {
    const bool left = k < kLeft;
    const double z = -1 + 2.0 * (left ? k : k - kLeft) / ((left ? kLeft : kRight) - 1);
    feet[k] = {{left ? -1.0 : 1.0, -1, z}, 2e5, 1e4, 0.5, 0.5};
  }
  box.iface->SetTouchdownPoints(feet, kFeet);
  Drop(box, Tilted(0), 0.2, 1);
  double deepest = 0;
  Run(3, 0.01, [&] {
    for (std::size_t i = 0; i < kFeet; ++i) deepest = std::min(deepest, PointHeight(box, i));
  });
  EXPECT_GT(deepest, -0.05);
  EXPECT_EQ(Verdict("Box"), "");
}

TEST_F(GroundTest, HeatShieldAtSeventySixMetresPerSecondCrashesAtEveryStep) {
  for (double dt : {0.02, 0.01, 0.005, 0.0025}) {
    world_.reset();
    host::Vessel& shield = Create("QUARN/quarn_htshld", "Shield", Ground(), {0, 0, 0}, {0, 0, 0});
    // on its rim, tumbling, as the mission's comes down
    Drop(shield, host::Mul(ZDown(), Tilted(70 * RAD)), 0.3, 76.3);
    shield.state.kin.omega = {0.8, 0.2, 0};
    Run(2, dt);
    EXPECT_EQ(Verdict("Shield"), "impact") << dt;
    EXPECT_EQ(World().Events().Named("crash").size(), 1u) << dt;
    EXPECT_GT(OriginHeight(shield), 0) << dt;
  }
}

}  // namespace

namespace {

using physics_test::GroundTest;

// The box on feet given in full: stiffness, damping and friction its own.
void SetFeet(host::Vessel& box, const VECTOR3 (&at)[3], double k, double mu_lng, double mu_lat) {
  TOUCHDOWNVTX feet[3];
  for (int i = 0; i < 3; ++i) feet[i] = {at[i], k, 1e4, mu_lat, mu_lng};
  box.iface->SetTouchdownPoints(feet, 3);
}
constexpr VECTOR3 kBoxFeet[3] = {{0, -1, 1}, {-1, -1, -0.5}, {1, -1, -0.5}};

TEST_F(GroundTest, ExplicitFeetSlideToAStopAtTheirOwnFriction) {
  struct Case {
    double mu_lng, mu_lat;
    double turn;  // deg the box is turned from sliding along its heading
    double mu;    // the coefficient that stops it
  };
  for (Case c : {Case{0.2, 0.2, 0, 0.2}, Case{0.15, 0.45, 0, 0.15}, Case{0.15, 0.45, 90, 0.45}}) {
    SCOPED_TRACE("friction " + std::to_string(c.mu_lng) + " along, " + std::to_string(c.mu_lat) + " across, turned " +
                 std::to_string(c.turn));
    world_.reset();
    host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
    SetFeet(box, kBoxFeet, 3e4, c.mu_lng, c.mu_lat);
    const double speed = 2;
    Drop(box, host::AxisAngle({0, 1, 0}, c.turn * RAD), 0, 0, speed);
    const VECTOR3 start = box.state.kin.rpos;
    Run(6);
    // Coulomb: it slows at mu g and stops after v^2 / (2 mu g)
    EXPECT_LT(GroundSpeed(box), 1e-3);
    EXPECT_NEAR(dotp(box.state.kin.rpos - start, north_), speed * speed / (2 * c.mu * G()),
                0.03 * speed * speed / (2 * c.mu * G()));
  }
}

TEST_F(GroundTest, TippedOnlyWhenItsMassIsBeyondItsFeet) {
  struct Case {
    const char* what;
    VECTOR3 feet[3];
    double k;             // N/m
    const char* verdict;  // it comes to rest on its body either way
  };
  const Case cases[] = {
      // its feet all ahead of its mass: it sits back onto its body, base still facing down
      {"feet ahead of the mass", {{0, -1, 1.5}, {-1, -1, 0.5}, {1, -1, 0.5}}, 3e4, "tipped"},
      // soft legs sink until its body rests on the ground, its mass over its feet
      {"mass over soft feet", {kBoxFeet[0], kBoxFeet[1], kBoxFeet[2]}, 2e3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.reset();
    host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
    SetFeet(box, c.feet, c.k, 0.5, 0.5);
    Drop(box, Tilted(0), 0.05, 1);
    Run(10);
    ASSERT_TRUE(box.state.landed);
    VECTOR3 corners[host::kBodyCorners];
    host::BodyCorners(box, corners);
    double lowest = 1e9;
    for (const VECTOR3& k : corners)
      lowest = std::min(lowest, length(box.state.kin.rpos + host::Mul(box.state.kin.R, k)) - Mars().radius);
    EXPECT_LT(lowest, 0.01) << "resting on its body";
    EXPECT_EQ(Verdict("Box"), c.verdict);
  }
}

TEST_F(GroundTest, PointAlreadyInTheGroundDrivenDeeperIsNoArrival) {
  // the lander's legs take 4.3 m/s as they meet the ground; standing on them, a shove of 6 m/s
  // further down is no landing
  Load(
      "BEGIN_SHIPS\nVelquin:QUARN/quarn_vlqn\n  STATUS Orbiting Mars\n  RPOS 4000000 0 0\n  DSC 3 2 0.0000\nEND\n"
      "END_SHIPS\n");
  host::Vessel& lander = *World().FindByName("Velquin");
  Drop(lander, Tilted(0), 0.05, 1);
  Run(0.5);
  ASSERT_TRUE(lander.iface->GroundContact());
  ASSERT_FALSE(lander.state.landed);
  lander.state.kin.rvel -= up_ * 6;
  Run(2);
  EXPECT_EQ(Verdict("Velquin"), "");
}

// Feet of any finite stiffness and damping: the stiffer, the more rigid, never a catapult.
TEST_F(GroundTest, StiffFeetStopAFallAndHold) {
  struct Feet {
    double k, c;  // N/m, N s/m
  };
  for (Feet f : {Feet{1e6, 1e4}, Feet{1e10, 1e4}, Feet{1e12, 1e4}, Feet{1e18, 1e4}, Feet{1e20, 1e4}, Feet{1e300, 1e4},
                 Feet{1e4, 1e300}, Feet{1e300, 1e300}}) {
    SCOPED_TRACE("stiffness " + std::to_string(f.k) + ", damping " + std::to_string(f.c));
    world_.reset();
    host::Vessel& box = Create("test/box", "Box", Ground(), {0, 0, 0}, {0, 0, 0});
    const TOUCHDOWNVTX feet[3] = {
        {{0, -1, 1}, f.k, f.c, 0.5, 0.5}, {{-1, -1, -0.5}, f.k, f.c, 0.5, 0.5}, {{1, -1, -0.5}, f.k, f.c, 0.5, 0.5}};
    box.iface->SetTouchdownPoints(feet, 3);
    Drop(box, Tilted(0), 0.05, 1);
    const double start = OriginHeight(box);
    double highest = 0;
    Run(0.2, 0.01);  // on the ground
    Run(5, 0.01, [&] { highest = std::max(highest, OriginHeight(box)); });
    EXPECT_LT(highest, start);
    EXPECT_TRUE(box.state.landed);
    EXPECT_EQ(Verdict("Box"), "");
    EXPECT_TRUE(World().Events().Named("warning").empty());
  }
}

}  // namespace
