// The atmospheres against figures worked out apart from the code, the laws of a gas and
// published profiles.
#include <gtest/gtest.h>

#include <cmath>

#include "atmosphere.h"

namespace {

using host::AtmosphereState;

// The Glenn fit's figures at heights on either side of its branches (T in K, p in Pa, rho in
// kg/m^3, the speed of sound in m/s for gamma 1.29 and R 191.8), worked out apart from this code
// and given to five figures.
struct GlennFigures {
  double h, T, p, rho, sound;
};
constexpr GlennFigures kGlennFigures[] = {
    {0, 242.10, 699.00, 0.015030, 244.75},      {3000, 239.11, 533.60, 0.011617, 243.23},
    {7000, 235.11, 372.28, 0.0082426, 241.19},  {7001, 234.16, 372.25, 0.0082755, 240.70},
    {11200, 224.84, 255.10, 0.0059063, 235.86}, {40000, 160.90, 19.099, 0.00061792, 199.52},
};

TEST(MarsAtmosphere, GlennFitAtHeightsWorkedOutApart) {
  for (const GlennFigures& f : kGlennFigures) {
    SCOPED_TRACE(f.h);
    const AtmosphereState glenn = host::MarsGlennAtmosphere()->At(f.h);
    EXPECT_NEAR(glenn.temperature, f.T, 0.006);
    EXPECT_NEAR(glenn.pressure, f.p, 6e-5 * f.p);
    EXPECT_NEAR(glenn.density, f.rho, 6e-5 * f.rho);
    EXPECT_NEAR(glenn.speed_of_sound, f.sound, 0.006);
    // the default shares the temperature, and so the speed of sound
    const AtmosphereState def = host::MarsExponentialAtmosphere()->At(f.h);
    EXPECT_NEAR(def.temperature, f.T, 0.006);
    EXPECT_NEAR(def.speed_of_sound, f.sound, 0.006);
  }
}

// The default's air as a gas: the fact sheet's density and scale height, and a pressure that
// holds the ideal-gas law for Mars air's mean molar mass (43.34 g/mol, the fact sheet's) and the
// universal gas constant (8.314462618 J/(mol K)), within the 0.03 % that its rounded gas
// constant leaves. Nothing else in a flight reads the default's pressure but a nozzle's.
TEST(MarsAtmosphere, DefaultAirIsAnIdealGasOfTheFactSheetsDensity) {
  constexpr double kGas = 8.314462618 / 0.04334;  // J/(kg K)
  const auto air = host::MarsExponentialAtmosphere();
  EXPECT_DOUBLE_EQ(air->At(0).density, 0.020);
  for (double h : {0.0, 7000.0, 11200.0, 40000.0, 100000.0}) {
    SCOPED_TRACE(h);
    const AtmosphereState s = air->At(h);
    EXPECT_NEAR(s.pressure, s.density * kGas * s.temperature, 3e-4 * s.pressure);
    // the density falls by e over every 11.1 km
    EXPECT_NEAR(std::log(air->At(h).density / air->At(h + 11100).density), 1, 1e-9);
  }
  // the Glenn fit's own density and pressure hold the same law within its rounded 0.1921
  for (double h : {0.0, 11200.0}) {
    const AtmosphereState g = host::MarsGlennAtmosphere()->At(h);
    EXPECT_NEAR(g.pressure, g.density * kGas * g.temperature, 2e-3 * g.pressure) << h;
  }
}

TEST(Atmosphere, PublishedFiguresAtTheDatum) {
  // Glenn: 0.699 kPa and -31 C give 0.01503 kg/m^3; the fact sheet 0.020
  EXPECT_NEAR(host::MarsGlennAtmosphere()->At(0).density, 0.01503, 1e-5);
  EXPECT_DOUBLE_EQ(host::MarsExponentialAtmosphere()->At(0).density, 0.020);
  // U.S. Standard Atmosphere 1976 table at geometric heights: density at 0, 11, 20, 50 km
  auto earth = host::EarthStandardAtmosphere();
  EXPECT_NEAR(earth->At(0).density, 1.2250, 1e-4);
  EXPECT_NEAR(earth->At(0).speed_of_sound, 340.29, 0.01);
  EXPECT_NEAR(earth->At(11000).density, 0.36480, 1e-4);
  EXPECT_NEAR(earth->At(11000).temperature, 216.77, 0.01);
  EXPECT_NEAR(earth->At(20000).density, 0.088910, 1e-4);
  EXPECT_NEAR(earth->At(50000).density, 1.0269e-3, 2e-6);
}

TEST(Atmosphere, NeverNegativeAndNothingAboveTheTop) {
  for (auto air : {host::MarsExponentialAtmosphere(), host::MarsGlennAtmosphere(), host::EarthStandardAtmosphere()}) {
    for (double h = -20000; h <= air->Top() + 50000; h += 250) {
      AtmosphereState s = air->At(h);
      ASSERT_GE(s.density, 0) << air->Name() << " at " << h;
      ASSERT_TRUE(std::isfinite(s.density) && std::isfinite(s.speed_of_sound)) << air->Name() << " at " << h;
      if (h > air->Top()) {
        ASSERT_EQ(s.density, 0) << air->Name() << " at " << h;
        ASSERT_EQ(s.pressure, 0) << air->Name() << " at " << h;
      } else {
        ASSERT_GT(s.speed_of_sound, 0) << air->Name() << " at " << h;
      }
    }
  }
}

TEST(Atmosphere, MarsUpperAirIsFlooredByThePathfinderEntryProfile) {
  // Magalhaes, Schofield and Seiff (1999): 127 K from 88 to 110 km, 153 K at 134 km; the
  // fits' own 27.7 K at 100 km would put the speed of sound at 83 m/s instead of 176 m/s
  for (auto air : {host::MarsExponentialAtmosphere(), host::MarsGlennAtmosphere()}) {
    SCOPED_TRACE(air->Name());
    EXPECT_DOUBLE_EQ(air->At(100000).temperature, 127);
    EXPECT_DOUBLE_EQ(air->At(88000).temperature, 127);
    EXPECT_DOUBLE_EQ(air->At(122000).temperature, 140);
    EXPECT_DOUBLE_EQ(air->At(140000).temperature, 153);
    EXPECT_NEAR(air->At(100000).speed_of_sound, std::sqrt(1.29 * 191.8 * 127), 1e-9);
    // the fit below, meeting the floor where it is as warm (55.3 km) without a step
    EXPECT_NEAR(air->At(40000).temperature, 160.90, 0.006);
    const double meet = (-23.4 + 273.1 - 127) / 0.00222;
    EXPECT_NEAR(air->At(meet - 1).temperature, 127, 0.01);
    EXPECT_DOUBLE_EQ(air->At(meet + 1).temperature, 127);
  }
  // the Glenn density from its pressure (0.086263 Pa) and that temperature
  EXPECT_NEAR(host::MarsGlennAtmosphere()->At(100000).density, 3.5359e-6, 1e-9);
}

}  // namespace
