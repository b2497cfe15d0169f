// Ground contact: touchdown points as stiff springs and dampers at the default step, vessels at
// rest on the turning ground, landed vessels, impacts far too fast for the springs.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "physics_fixture.h"
#include "surface.h"

namespace {

using physics_test::PhysicsTest;

constexpr double kShieldMass = 80, kShieldStiffness = 10000;
// the heat shield's touchdown points lie 0.2 m along +z (its heat-shield side)
constexpr double kShieldPointDepth = 0.2;

class ContactTest : public PhysicsTest {
 protected:
  // A heat shield with its points `drop` above the ground at 45 degrees north, heat-shield side
  // down, at rest on the turning planet, in vacuum.
  host::Vessel& DropShield(double drop, double speed_down = 0) {
    host::Body& mars = Mars();
    SetAir(mars, nullptr);
    up_ = Up(mars, 45, 30);
    VECTOR3 r = up_ * (mars.radius + drop + kShieldPointDepth);
    return Create("QUARN/quarn_htshld", "Shield", mars, r, mars.SurfaceVelocity(r) - up_ * speed_down,
                  Pointing(2, -up_), host::TMul(Pointing(2, -up_), mars.pole * mars.AngularRate()));
  }
  // Body-fixed position of a vessel (follows the turning surface).
  VECTOR3 Fixed(const host::Vessel& v) { return host::TMul(v.state.kin.ref->Orientation(), v.state.kin.rpos); }
  VECTOR3 up_{0, 1, 0};
};

TEST_F(ContactTest, HeatShieldDroppedFromFiveMetresComesToRestOnItsPoints) {
  // a shield built for it: 5 m on Mars is 6.1 m/s, twice the speed the host's default allows
  AddClass("QUARN/quarn_htshld", "Module = quarn_heatshield\nMaxImpactSpeed = 8\n");
  host::Vessel& v = DropShield(5.0);
  VECTOR3 start = Fixed(v);
  Run(5.0 + std::sqrt(2 * 5.0 / 3.7));  // the fall, then 5 s on the ground

  // touchdown at the free-fall speed
  const double r = length(v.state.kin.rpos);
  const double g = Mars().gm / (r * r);
  auto td = World().Events().Named("touchdown");
  ASSERT_EQ(td.size(), 1u);
  EXPECT_NEAR(std::get<double>(*td[0]->Find("vspeed")), -std::sqrt(2 * g * 5.0), 0.005 * std::sqrt(2 * g * 5.0));
  // the plumb line leans away from the pole: the fall drifts by the centrifugal acceleration
  const double spin = Mars().AngularRate(), lat = 45 * RAD;
  const double lean = spin * spin * r * std::cos(lat) * std::sin(lat);
  EXPECT_NEAR(std::get<double>(*td[0]->Find("hspeed")), lean * std::sqrt(2 * 5.0 / g), 0.003);
  EXPECT_TRUE(World().Events().Named("crash").empty());

  // at rest on all three points, each pressed in by its share of the weight, where it fell
  std::printf(
      "drop: touchdown at %.4f m/s (free fall %.4f), after 5 s %.2e m/s, points at %.5f %.5f %.5f m "
      "(static %.5f)\n",
      std::get<double>(*td[0]->Find("vspeed")), -std::sqrt(2 * g * 5.0), GroundSpeed(v), PointHeight(v, 0),
      PointHeight(v, 1), PointHeight(v, 2), -kShieldMass * g / (3 * kShieldStiffness));
  EXPECT_LT(GroundSpeed(v), 1e-3);
  EXPECT_TRUE(v.iface->GroundContact());
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(PointHeight(v, i), -kShieldMass * g / (3 * kShieldStiffness), 1e-3) << "point " << i;
  // sideways only by the lean of the plumb line over the fall, lean h / g
  VECTOR3 moved = Fixed(v) - start;
  EXPECT_NEAR(length(moved - unit(Fixed(v)) * dotp(moved, unit(Fixed(v)))), lean * 5.0 / g, 0.002);

  // and it stays: no jitter, no creep
  VECTOR3 rest = Fixed(v);
  Run(60);
  EXPECT_LT(GroundSpeed(v), 1e-3);
  EXPECT_LT(length(Fixed(v) - rest), 1e-3);
}

TEST_F(ContactTest, ShieldSlidingOnTheGroundStopsByFriction) {
  host::Vessel& v = DropShield(0.0);
  World().Step(0.01);
  host::Kinematics& k = v.state.kin;
  VECTOR3 east = unit(crossp(Mars().pole, up_));
  k.rvel += east * 2.0;
  VECTOR3 start = Fixed(v);
  auto horizontal = [&](const VECTOR3& a, const VECTOR3& up) { return length(a - up * dotp(a, up)); };
  Run(3);
  // Coulomb: deceleration mu g, stopping distance v^2 / (2 mu g), mu = 0.5
  const double g = Mars().gm / dotp(k.rpos, k.rpos);
  const double expected = 2.0 * 2.0 / (2 * 0.5 * g);
  EXPECT_LT(horizontal(host::GroundVelocity(v), unit(k.rpos)), 1e-3);
  EXPECT_NEAR(horizontal(Fixed(v) - start, unit(Fixed(v))), expected, 0.03 * expected);
}

TEST_F(ContactTest, ImpactFarTooFastStopsOnTheSurfaceWithoutTunnelling) {
  for (double speed : {300.0, 3000.0}) {
    for (double dt : {0.02, 0.005}) {
      SCOPED_TRACE(std::to_string(speed) + " m/s at dt " + std::to_string(dt));
      world_.reset();
      host::Vessel& v = DropShield(1.0, speed);
      const VECTOR3 start = Fixed(v);
      double lowest = 1e9;
      Run(3, dt, [&] {
        for (std::size_t i = 0; i < 3; ++i) lowest = std::min(lowest, PointHeight(v, i));
      });
      auto crash = World().Events().Named("crash");
      ASSERT_EQ(crash.size(), 1u);
      EXPECT_NEAR(-std::get<double>(*crash[0]->Find("vspeed")), speed, 0.01 * speed);
      EXPECT_EQ(World().Events().Named("touchdown").size(), 1u);
      EXPECT_GT(lowest, -0.6) << "sank through the ground";
      EXPECT_LT(GroundSpeed(v), 0.01);
      EXPECT_TRUE(v.iface->GroundContact());
      // the wreck lies where it met the turning ground, whatever the step
      const VECTOR3 moved = Fixed(v) - start, up = unit(Fixed(v));
      EXPECT_LT(length(moved - up * dotp(moved, up)), 0.01);
    }
  }
}

TEST_F(ContactTest, LandedTowerStaysWhereItStandsForAnHour) {
  host::Body& mars = Mars();
  VESSELSTATUS vs{};
  vs.rbody = World().BodyHandle(mars);
  vs.rpos = Up(mars, 18, -45) * mars.radius;
  vs.status = 1;
  vs.fuel = 1;
  host::Vessel& tower = World().CreateVessel("Tower", "brakkatower", vs);
  World().FinishCreation();
  ASSERT_TRUE(tower.state.landed);
  VECTOR3 start = Fixed(tower);
  MATRIX3 att = host::Mul(host::Transpose(mars.Orientation()), tower.state.kin.R);
  Run(3600);
  EXPECT_TRUE(tower.state.landed);
  EXPECT_TRUE(tower.iface->GroundContact());
  EXPECT_LT(length(Fixed(tower) - start), 1e-6);
  MATRIX3 now = host::Mul(host::Transpose(mars.Orientation()), tower.state.kin.R);
  EXPECT_NEAR(now.m22, att.m22, 1e-9);
  EXPECT_LT(GroundSpeed(tower), 1e-6);
  EXPECT_NEAR(tower.iface->GetAltitude(), 37.0, 1e-3);  // its origin 37 m above its points
}

TEST_F(ContactTest, LandedHeadingHoldsAndReadsBackEvenAtThePoles) {
  // at a pole north is the meridian of the longitude a vessel is saved with
  for (double lat : {90.0, -90.0, 45.0}) {
    world_.reset();
    char text[256];
    std::snprintf(text, sizeof text,
                  "BEGIN_SHIPS\nShield:QUARN/quarn_htshld\n  STATUS Landed Mars\n  POS 30.0 %.1f\n"
                  "  HEADING -84.5\nEND\nEND_SHIPS\n",
                  lat);
    Load(text);
    const host::Vessel& v = *World().FindByName("Shield");
    auto heading = [&] {
      double lon_now, lat_now, h;
      host::SurfaceCoordinates(v, lon_now, lat_now, h);
      return h * DEG;
    };
    EXPECT_NEAR(heading(), -84.5, 1e-6) << lat;
    Run(600, 0.1);
    EXPECT_NEAR(heading(), -84.5, 1e-6) << lat << " after 600 s";
    // read back, it stands as it stood, to the accuracy of the saved angles
    const MATRIX3 before = host::Mul(host::Transpose(Mars().Orientation()), v.state.kin.R);
    const std::string saved = World().SaveScenario();
    world_.reset();
    Load(saved);
    const host::Vessel& back = *World().FindByName("Shield");
    const MATRIX3 after = host::Mul(host::Transpose(Mars().Orientation()), back.state.kin.R);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(length(host::Col(after, c) - host::Col(before, c)), 0, 1e-7) << lat;
  }
}

TEST_F(ContactTest, RestingShieldIsRecognisedAtRestAtEveryStep) {
  // on the turning planet at 45 degrees the ground under a point curves away from a straight
  // line by the centripetal acceleration (17 mm/s^2 at the equator): held from the step's start,
  // the ground's speed would leave 1.7e-4 m/s x dt/0.01 s of motion over it, more than the rest
  // threshold of 5e-4 m/s from dt 0.05 s on
  for (double dt : {0.01, 0.05, 0.1}) {
    world_.reset();
    host::Vessel& v = DropShield(0.0);
    Run(8.0, dt);  // its dampers are slow: it sinks into its springs for about 4 s
    EXPECT_TRUE(v.state.landed) << "not at rest after 8 s at dt " << dt << ": " << GroundSpeed(v) << " m/s";
  }
}

TEST_F(ContactTest, StickingFeetHoldAgainstASidewaysPull) {
  // the rig stands on its feet with its engine idling along +z: 10 N on 1500 kg, well within
  // friction (0.1 x its weight along its heading), and never still enough to be pinned
  AddClass("test/physics_rig", "Module = quarn_physics_rig\n");
  host::Body& mars = Mars();
  SetAir(mars, nullptr);
  up_ = Up(mars, 45, 30);
  VECTOR3 north = unit(mars.pole - up_ * dotp(mars.pole, up_));
  MATRIX3 R = host::FromCols(crossp(up_, north), up_, north);
  VECTOR3 r = up_ * (mars.radius + 1.5);
  host::Vessel& rig = Create("test/physics_rig", "Rig", mars, r, mars.SurfaceVelocity(r), R,
                             host::TMul(R, mars.pole * mars.AngularRate()));
  rig.iface->SetThrusterGroupLevel(THGROUP_MAIN, 0.01);
  Run(5);  // settles onto its feet and takes up the pull
  const VECTOR3 start = Fixed(rig);
  Run(600);
  EXPECT_FALSE(rig.state.landed);
  EXPECT_LT(length(Fixed(rig) - start), 1e-4) << "crept while standing";
}

}  // namespace
