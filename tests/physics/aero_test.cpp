// Drag against closed forms: terminal velocity in still air of constant density, and the
// Allen-Eggers ballistic entry; the direction of an airfoil's lift at every angle of attack.
#include <algorithm>
#include <cmath>
#include <memory>

#include "aerodynamics.h"
#include "composite.h"
#include "physics_fixture.h"

namespace {

using physics_test::PhysicsTest;

// The heat shield, falling heat-shield side (+z) first: drag coefficient 2 on 3 m^2.
constexpr double kShieldMass = 80, kShieldCdA = 2 * 3;

TEST_F(PhysicsTest, HeatShieldReachesTerminalVelocityInConstantDensity) {
  host::Body& mars = Mars();
  StopSpin(mars);
  const double rho = 0.02;
  SetAir(mars, host::ExponentialAtmosphere(rho, 0, 210, 1e6));
  VECTOR3 up = Up(mars, 30, 40);
  host::Vessel& v =
      Create("QUARN/quarn_htshld", "Shield", mars, up * (mars.radius + 20000), {0, 0, 0}, Pointing(2, -up));
  Run(100);
  const double r = length(v.state.kin.rpos);
  const double g = mars.gm / (r * r);
  const double terminal = std::sqrt(2 * kShieldMass * g / (rho * kShieldCdA));
  EXPECT_NEAR(GroundSpeed(v), terminal, 0.01 * terminal);
  EXPECT_NEAR(v.iface->GetDrag(), kShieldMass * g, 0.01 * kShieldMass * g);
  EXPECT_NEAR(v.iface->GetMachNumber(), GroundSpeed(v) / std::sqrt(1.4 * 287.05 * 210), 1e-9);
  std::printf("terminal velocity: %.4f m/s, closed form %.4f m/s\n", GroundSpeed(v), terminal);
}

struct Entry {
  double gamma_deg;
};

class AllenEggers : public PhysicsTest, public testing::WithParamInterface<Entry> {};

TEST_P(AllenEggers, PeakDecelerationAndItsAltitude) {
  // a flat, still, gravity-free planet with an exponential atmosphere
  host::Body& mars = Mars();
  GravityOff();
  StopSpin(mars);
  mars.radius = 1e10;
  mars.soi = 1e12;
  const double rho0 = 0.02, H = 11100, VE = 6000;
  SetAir(mars, host::ExponentialAtmosphere(rho0, H, 210, 400000));
  const double gamma = GetParam().gamma_deg * RAD;
  const double beta = kShieldMass / kShieldCdA;

  VECTOR3 up = Up(mars, 10, 20);
  VECTOR3 east = unit(crossp(mars.pole, up));
  VECTOR3 dir = east * std::cos(gamma) - up * std::sin(gamma);
  host::Vessel& v =
      Create("QUARN/quarn_htshld", "Probe", mars, up * (mars.radius + 200000), dir * VE, Pointing(2, dir));
  double peak = 0, peak_alt = 0;
  Run(400 / std::sin(gamma), 0.01, [&] {
    double decel = v.iface->GetDrag() / kShieldMass;
    if (decel > peak) {
      peak = decel;
      peak_alt = v.iface->GetAltitude();
    }
  });
  const double expected_peak = VE * VE * std::sin(gamma) / (2 * std::exp(1.0) * H);
  const double expected_alt = H * std::log(rho0 * H / (beta * std::sin(gamma)));
  EXPECT_NEAR(peak, expected_peak, 0.02 * expected_peak);
  EXPECT_NEAR(peak_alt, expected_alt, 0.02 * expected_alt);
  std::printf("entry at %.0f deg: peak %.3f m/s^2 (closed form %.3f) at %.1f m (closed form %.1f)\n",
              GetParam().gamma_deg, peak, expected_peak, peak_alt, expected_alt);
}

INSTANTIATE_TEST_SUITE_P(FlightPathAngles, AllenEggers, testing::Values(Entry{90}, Entry{40}, Entry{15}));

// An airfoil of 1 m^2 with a lift coefficient of 1 at every angle, and nothing else.
void UnitLift(VESSEL*, double, double, double, void*, double* cl, double* cm, double* cd) {
  *cl = 1;
  *cm = *cd = 0;
}

TEST(AirfoilLift, AcrossTheFlowInTheAirfoilsPlaneTurningWithItThroughNinetyDegrees) {
  for (AIRFOIL_ORIENTATION align : {LIFT_VERTICAL, LIFT_HORIZONTAL}) {
    host::Vessel v;
    auto af = std::make_unique<host::AirfoilRecord>();
    af->align = align;
    af->cf = UnitLift;
    af->chord = af->area = 1;
    v.config.airfoils.push_back(std::move(af));
    host::Composite c;
    host::BuildComposite(v, c);
    host::AtmosphereState air;
    air.density = 2;  // q = 1 Pa at 1 m/s
    air.speed_of_sound = 300;
    air.viscosity = 1e-5;
    // the lift axis (+y, or +x) and the flow at angle of attack a: the air meets the airfoil
    // from the lift axis's far side; the lift is the lift axis turned by a toward +z
    const bool vertical = align == LIFT_VERTICAL;
    const VECTOR3 axis = vertical ? VECTOR3{0, 1, 0} : VECTOR3{1, 0, 0};
    for (double a_deg = -170; a_deg <= 180; a_deg += 10) {
      for (double side : {0.0, 0.3}) {  // and with the flow partly along the span
        const double a = a_deg * RAD;
        const VECTOR3 span = vertical ? VECTOR3{1, 0, 0} : VECTOR3{0, 1, 0};
        VECTOR3 in_plane = axis * -std::sin(a) + VECTOR3{0, 0, std::cos(a)};
        VECTOR3 flow = unit(in_plane + span * side);
        host::ForceSum sum;
        host::AddAerodynamics(c, air, flow, 0.01, sum);
        const VECTOR3 expected = axis * std::cos(a) + VECTOR3{0, 0, std::sin(a)};
        SCOPED_TRACE(std::string(vertical ? "vertical" : "horizontal") + " at " + std::to_string(a_deg) + " deg");
        EXPECT_NEAR(length(sum.force), 1.0, 1e-12);
        EXPECT_NEAR(dotp(sum.force, flow), 0, 1e-12);
        EXPECT_NEAR(dotp(sum.force, span), 0, 1e-12);
        EXPECT_NEAR(length(sum.force - expected), 0, 1e-12);
      }
    }
  }
}

}  // namespace

namespace {

// The host's helper formulas that the modules' coefficient functions call.
TEST(DragFormulas, InducedDragIsLiftSquaredOverPiAspectEfficiency) {
  EXPECT_DOUBLE_EQ(oapiGetInducedDrag(0.8, 1.5, 0.7), 0.64 / (PI * 1.5 * 0.7));
  EXPECT_EQ(oapiGetInducedDrag(0.0, 1.5, 0.7), 0.0);
  EXPECT_EQ(oapiGetInducedDrag(0.5, 0.0, 0.7), 0.0);  // no wing: no induced drag, not a division by zero
}

TEST(DragFormulas, WaveDragRisesHoldsAndFalls) {
  const double M1 = 0.75, M2 = 1.0, M3 = 1.1, cmax = 0.04;
  EXPECT_EQ(oapiGetWaveDrag(0.5, M1, M2, M3, cmax), 0.0);
  EXPECT_EQ(oapiGetWaveDrag(M1, M1, M2, M3, cmax), 0.0);
  EXPECT_NEAR(oapiGetWaveDrag(0.875, M1, M2, M3, cmax), cmax * 0.5, 1e-15);  // the cubic's middle
  EXPECT_NEAR(oapiGetWaveDrag(M2, M1, M2, M3, cmax), cmax, 1e-15);
  EXPECT_EQ(oapiGetWaveDrag(1.05, M1, M2, M3, cmax), cmax);
  EXPECT_NEAR(oapiGetWaveDrag(2.0, M1, M2, M3, cmax), cmax * std::sqrt((M3 * M3 - 1) / (4.0 - 1)), 1e-15);
  // continuous where the pieces meet
  for (double M : {M1, M2, M3})
    EXPECT_NEAR(oapiGetWaveDrag(M - 1e-9, M1, M2, M3, cmax), oapiGetWaveDrag(M + 1e-9, M1, M2, M3, cmax), 1e-6);
}

}  // namespace

namespace {

// Drag from any finite set-up stays a force the step can take: it can stop a vessel's motion
// through the air within a step, never reverse it or feed on it.
TEST_F(PhysicsTest, DragNeverReversesTheAirflowWhateverTheCrossSections) {
  AddClass("test/plate", "EmptyMass = 100\nSize = 1\n");
  for (VECTOR3 sections : {VECTOR3{2, 1e8, 2}, VECTOR3{1e-300, 1e300, 1e-300}}) {
    world_.reset();
    host::Body& mars = Mars();
    StopSpin(mars);
    GravityOff();  // the air alone
    SetAir(mars, host::ExponentialAtmosphere(0.02, 11100, 210, 150000));
    const VECTOR3 up = Up(mars, 0, 0), east = unit(crossp(mars.pole, up));
    const VECTOR3 start = unit(east * 3 + up + mars.pole * 2) * 100;  // along every axis of the plate
    host::Vessel& v = Create("test/plate", "Plate", mars, up * (mars.radius + 1000), start);
    v.iface->SetCrossSections(sections);
    World().Step(0.01);
    // at most stopped in the air, not thrown back
    EXPECT_GE(dotp(host::GroundVelocity(v), start), -1e-9) << sections.y;
    double fastest = 0;
    Run(5, 0.01, [&] { fastest = std::max(fastest, GroundSpeed(v)); });
    EXPECT_LE(fastest, 100) << sections.y;
    EXPECT_TRUE(std::isfinite(v.iface->GetDrag())) << sections.y;
    // and the world it leaves behind reads back
    const std::string saved = World().SaveScenario();
    world_.reset();
    EXPECT_NO_THROW(Load(saved)) << sections.y;
  }
}

}  // namespace
