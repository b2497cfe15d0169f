// The flight data telemetry.csv, the replay's frames and the live page read of a vessel, against
// closed forms: where the nose points over the ground, the angle the air meets it at, the
// airspeed in a wind, and the acceleration thrust gives.
#include <cmath>

#include <nlohmann/json.hpp>

#include "../physics/physics_fixture.h"
#include "replay.h"
#include "telemetry.h"

namespace {

using physics_test::PhysicsTest;

constexpr double kAltitude = 10000;  // m

double Column(host::Vessel& v, const char* name) {
  outputs::TelemetryValues values{};
  outputs::ReadTelemetry(v, values);
  return values[outputs::TelemetryColumn(name)];
}

// A vessel's nose and top, as directions of the local horizon, and its velocity over the ground
// (m/s east, up, north); the heading and angle of attack a pilot reads, degrees (NaN: none).
struct AttitudeCase {
  const char* name;
  VECTOR3 nose, top, velocity;
  double heading, aoa;
};

void PrintTo(const AttitudeCase& c, std::ostream* os) { *os << c.name; }

class FlightValues : public PhysicsTest, public testing::WithParamInterface<AttitudeCase> {};

TEST_P(FlightValues, HeadingAndAngleOfAttackAsAPilotReadsThem) {
  host::Body& mars = Mars();
  StopSpin(mars);  // the ground and the air at rest: velocity over the ground is airspeed
  const VECTOR3 up = Up(mars, 20, 30);
  const VECTOR3 north = unit(mars.pole - up * dotp(mars.pole, up)), east = crossp(up, north);
  auto horizon = [&](const VECTOR3& d) { return east * d.x + up * d.y + north * d.z; };
  const AttitudeCase& c = GetParam();
  const VECTOR3 z = unit(horizon(c.nose)), y = unit(horizon(c.top));
  host::Vessel& v = Create("QUARN/quarn_htshld", "Shield", mars, up * (mars.radius + kAltitude), horizon(c.velocity),
                           host::FromCols(crossp(y, z), y, z));
  EXPECT_NEAR(Column(v, "heading"), c.heading, 1e-6);
  if (std::isnan(c.aoa))
    EXPECT_TRUE(std::isnan(Column(v, "aoa")));
  else
    EXPECT_NEAR(Column(v, "aoa"), c.aoa, 1e-6);
}

const double kDescentAngle = std::atan2(10, 100) / RAD;  // 10 m/s down at 100 m/s along

INSTANTIATE_TEST_SUITE_P(Attitudes, FlightValues,
                         testing::Values(
                             // level flight: the air from below the nose while descending, from above while climbing
                             AttitudeCase{"EastDescending", {1, 0, 0}, {0, 1, 0}, {100, -10, 0}, 90, kDescentAngle},
                             AttitudeCase{"NorthClimbing", {0, 0, 1}, {0, 1, 0}, {0, 10, 100}, 0, -kDescentAngle},
                             AttitudeCase{"NorthEastAlongItsNose", {1, 0, 1}, {0, 1, 0}, {50, 0, 50}, 45, 0},
                             AttitudeCase{"WestBankedOnItsSide", {-1, 0, 0}, {0, 0, 1}, {-100, 0, 0}, 270, 0},
                             // nose straight down or up: the heading the nose had before it tipped over
                             AttitudeCase{"NoseDownTopNorth", {0, -1, 0}, {0, 0, 1}, {0, -60, 0}, 0, 0},
                             AttitudeCase{"NoseUpBottomEast", {0, 1, 0}, {-1, 0, 0}, {0, 20, 0}, 90, 0},
                             // at rest the air has no direction
                             AttitudeCase{"AtRest", {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 0, std::nan("")}),
                         [](const testing::TestParamInfo<AttitudeCase>& i) { return i.param.name; });

TEST_F(PhysicsTest, AirspeedMachAndDynamicPressureAreAgainstTheWind) {
  host::Body& mars = Mars();
  StopSpin(mars);
  mars.air.wind = {{0, 12, 90}};  // 12 m/s from the east
  const VECTOR3 up = Up(mars, 0, 0);
  host::Vessel& v = Create("QUARN/quarn_htshld", "Shield", mars, up * (mars.radius + kAltitude), {0, 0, 0});
  const host::AtmosphereState air = host::AirAt(v);
  EXPECT_NEAR(Column(v, "groundspeed"), 0, 1e-9);
  EXPECT_NEAR(Column(v, "airspeed"), 12, 1e-9);
  EXPECT_NEAR(Column(v, "mach"), 12 / air.speed_of_sound, 1e-12);
  EXPECT_NEAR(Column(v, "dynp"), 0.5 * air.density * 12 * 12, 1e-9);
}

TEST_F(PhysicsTest, LoadIsThrustOverMassInStandardGravities) {
  AddClass("test/physics_rig", "Module = quarn_physics_rig\n");
  GravityOff();
  host::Vessel& v = Create("test/physics_rig", "Rig", Mars(), {4e8, 0, 0}, {0, 0, 0});  // far beyond the air
  EXPECT_EQ(Column(v, "gload"), 0);
  v.iface->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  Run(0.01);
  const double mass = v.iface->GetMass();  // 1500 kg less a step's propellant
  EXPECT_NEAR(Column(v, "gload"), 1000 / mass / outputs::kStandardGravity, 1e-9);
}

// The replay's and the live page's frames carry the same figures, by name, to the decimals they
// are written with, and the navigation modes that are on.
TEST_F(PhysicsTest, FramesCarryTheFlightDataByName) {
  host::Body& mars = Mars();
  const VECTOR3 up = Up(mars, 10, 20);
  host::Vessel& v = Create("QUARN/quarn_htshld", "Shield", mars, up * (mars.radius + kAltitude), {300, -40, 100});
  v.iface->ActivateNavmode(NAVMODE_HLEVEL);  // kill rotation would end itself at rest
  Run(0.5);
  outputs::ReplayRecorder recorder;
  outputs::ReplayFrame frame;
  recorder.Take(World(), frame);
  std::string text;
  outputs::AppendFrameJson(text, frame, recorder.Geometries());
  const nlohmann::json names = nlohmann::json::parse(outputs::FlightDataJson());
  const nlohmann::json shown = nlohmann::json::parse(text)["vessels"][0];
  ASSERT_EQ(shown["flight"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double want = Column(v, names[i].get<std::string>().c_str());
    EXPECT_NEAR(shown["flight"][i].get<double>(), want, 0.5001 * std::pow(10.0, -outputs::kFlightDecimals[i]))
        << names[i];
  }
  EXPECT_EQ(shown["navmodes"], 1 << NAVMODE_HLEVEL);
}

}  // namespace
