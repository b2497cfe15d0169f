// The day's conditions against closed forms: a drag factor moves terminal velocity, a thrust
// factor the burn but not the rocket equation, a wind carries a falling body with it, and the
// density factor and scale height reshape an exponential atmosphere exactly.
#include <cmath>

#include "air_conditions.h"
#include "physics_fixture.h"

namespace {

using physics_test::PhysicsTest;

// The heat shield: 80 kg, drag coefficient 2 on 3 m^2 heat-shield side first (SetCW).
constexpr double kShieldMass = 80, kShieldCdA = 2 * 3;
constexpr double kRho = 0.02;  // kg/m^3, constant

// An airfoil function with drag only: cd 1 at any angle.
void DragOnly(VESSEL*, double, double, double, void*, double* cl, double* cm, double* cd) {
  *cl = *cm = 0;
  *cd = 1;
}

struct DragCase {
  bool airfoil;  // through an airfoil's coefficient function, else SetCW
  double factor;
};

class DragFactor : public PhysicsTest, public testing::WithParamInterface<DragCase> {};

TEST_P(DragFactor, TerminalVelocityFallsAsOneOverItsSquareRoot) {
  host::Body& mars = Mars();
  StopSpin(mars);
  SetAir(mars, host::ExponentialAtmosphere(kRho, 0, 210, 1e6));
  World().SetClassFactors({{"QUARN/quarn_htshld", {GetParam().factor, 1}}});
  const VECTOR3 up = Up(mars, 30, 40);
  host::Vessel& v =
      Create("QUARN/quarn_htshld", "Shield", mars, up * (mars.radius + 20000), {0, 0, 0}, Pointing(2, -up));
  double cda = kShieldCdA;
  if (GetParam().airfoil) {
    auto af = std::make_unique<host::AirfoilRecord>();
    af->cf = DragOnly;
    af->area = cda = 4;
    af->chord = 1;
    v.config.airfoils.push_back(std::move(af));
  }
  Run(100);
  const double r = length(v.state.kin.rpos);
  const double terminal = std::sqrt(2 * kShieldMass * (mars.gm / (r * r)) / (kRho * cda * GetParam().factor));
  EXPECT_NEAR(GroundSpeed(v), terminal, 0.01 * terminal);
}

INSTANTIATE_TEST_SUITE_P(Factors, DragFactor,
                         testing::Values(DragCase{false, 0.5}, DragCase{false, 2}, DragCase{true, 0.7},
                                         DragCase{true, 1.3}),
                         [](const testing::TestParamInfo<DragCase>& i) {
                           return std::string(i.param.airfoil ? "Airfoil" : "SetCW") + "_x" +
                                  std::to_string(static_cast<int>(i.param.factor * 10)) + "_10";
                         });

TEST_F(PhysicsTest, ThrustFactorScalesForceAndFlowNotTheRocketEquation) {
  // the test rig: 1000 kg dry, 500 kg of propellant, a 1000 N main engine with Isp 3000 m/s
  constexpr double kDry = 1000, kFuel = 500, kThrust = 1000, kIsp = 3000, kFactor = 0.8;
  AddClass("test/physics_rig", "Module = quarn_physics_rig\n");
  GravityOff();
  World().SetClassFactors({{"test/physics_rig", {1, kFactor}}});
  host::Vessel& v = Create("test/physics_rig", "Rig", Mars(), {4e8, 0, 0}, {0, 0, 0});
  v.iface->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
  const double t = 0.5 * kFuel * kIsp / kThrust;  // half the nominal burn
  Run(t);
  const double used = kFactor * kThrust / kIsp * t;
  EXPECT_NEAR(kFuel - v.PropellantMass(), used, 1e-6 * used);
  const double dv = kIsp * std::log((kDry + kFuel) / (kDry + kFuel - used));
  EXPECT_NEAR(length(v.state.kin.rvel), dv, 1e-4 * dv);
  // the vessel's own set-up is untouched
  EXPECT_EQ(v.config.thrusters[0]->max_thrust, kThrust);
}

// A nozzle whose specific impulse falls with the ambient pressure, 2 km above the Mars datum in
// the default air: its thrust follows the pressure of that air as a gas, 0.020 exp(-h / 11.1 km)
// kg/m^3 at the Glenn fit's -31 C - 0.998 K/km, with Mars air's 43.34 g/mol.
TEST_F(PhysicsTest, ANozzleFeelsTheDefaultMarsAirsPressure) {
  constexpr double kMass = 1500, kThrust = 1000, kIsp = 3000, kIspRef = 300, kPRef = 1000, kH = 2000, kT = 2;
  AddClass("test/physics_rig", "Module = quarn_physics_rig\n");
  GravityOff();
  StopSpin(Mars());
  const VECTOR3 up = Up(Mars(), 0, 0);
  host::Vessel& v = Create("test/physics_rig", "Rig", Mars(), up * (Mars().radius + kH), {0, 0, 0}, Pointing(2, up));
  v.config.thrusters[0]->isp_ref = kIspRef;
  v.config.thrusters[0]->p_ref = kPRef;
  v.iface->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
  Run(kT);
  const double p = 0.020 * std::exp(-kH / 11100) * (8.314462618 / 0.04334) * (273.1 - 31 - 0.000998 * kH);
  const double thrust = kThrust * (kIsp - (kIsp - kIspRef) * p / kPRef) / kIsp;
  // the tank drains at the vacuum flow; drag at a fraction of a metre a second is below 1e-4 of it
  const double mass = kMass - 0.5 * kThrust / kIsp * kT;
  EXPECT_NEAR(dotp(v.state.kin.rvel, up), thrust / mass * kT, 2e-3 * thrust / mass * kT);
}

TEST_F(PhysicsTest, FallingBodyDriftsWithAConstantWind) {
  host::Body& mars = Mars();
  StopSpin(mars);
  SetAir(mars, host::ExponentialAtmosphere(kRho, 0, 210, 1e6));
  mars.air.wind = {{0, 12, 90}};  // 12 m/s from the east: the air moves west
  const VECTOR3 up = Up(mars, 30, 40);
  host::Vessel& v =
      Create("QUARN/quarn_htshld", "Shield", mars, up * (mars.radius + 20000), {0, 0, 0}, Pointing(2, -up));
  Run(120);
  const double r = length(v.state.kin.rpos);
  const double terminal = std::sqrt(2 * kShieldMass * (mars.gm / (r * r)) / (kRho * kShieldCdA));
  VECTOR3 ground{}, air{};
  v.iface->GetGroundspeedVector(FRAME_HORIZON, ground);  // x east, y up, z north
  v.iface->GetAirspeedVector(FRAME_HORIZON, air);
  EXPECT_NEAR(ground.x, -12, 0.05);
  EXPECT_NEAR(ground.z, 0, 0.05);
  EXPECT_NEAR(air.x, 0, 0.05);  // at rest in the moving air, but for the fall
  EXPECT_NEAR(v.iface->GetAirspeed(), terminal, 0.01 * terminal);
  EXPECT_NEAR(air.y, ground.y, 1e-9);
}

TEST(AirConditions, DensityFactorAndScaleHeightGiveTheExponentialExactly) {
  auto model = host::MarsExponentialAtmosphere();
  host::AirConditions a;
  a.density_factor = 1.2;
  a.scale_height = 9000;
  a.model_scale_height = host::DatumScaleHeight(*model);
  EXPECT_NEAR(a.model_scale_height, 11100, 1e-6);
  for (double h : {-2000.0, 0.0, 10000.0, 60000.0}) {
    const host::AtmosphereState s = host::ApplyAirConditions(a, h, model->At(h));
    const double rho = 1.2 * 0.020 * std::exp(-h / 9000);
    EXPECT_NEAR(s.density, rho, 1e-12 * rho) << h;
    EXPECT_NEAR(s.pressure / s.density, model->At(h).pressure / model->At(h).density, 1e-9) << h;  // same T
  }
}

TEST(AirConditions, WindProfileInterpolatesItsComponentsAndHoldsBeyondItsEnds) {
  host::AirConditions a;
  a.wind = {{0, 10, 0}, {1000, 10, 90}};  // from the north at the ground, from the east at 1 km
  double east = 0, north = 0;
  host::WindAt(a, -50, east, north);
  EXPECT_NEAR(east, 0, 1e-12);
  EXPECT_NEAR(north, -10, 1e-12);
  host::WindAt(a, 250, east, north);
  EXPECT_NEAR(east, -2.5, 1e-12);
  EXPECT_NEAR(north, -7.5, 1e-12);
  host::WindAt(a, 5000, east, north);
  EXPECT_NEAR(east, -10, 1e-12);
  EXPECT_NEAR(north, 0, 1e-12);
}

}  // namespace
