// What a campaign varies: each dispersed quantity, its distribution and its nominal value,
// read from a dispersion file (TOML, one table a quantity).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace campaign {

// The quantities a campaign can vary, in the order of runs.csv's columns.
enum class Quantity {
  EntryAngle,     // flight-path angle at the entry interface (125 km), degrees
  EntrySpeed,     // speed at the entry interface, m/s
  Density,        // factor on Mars's air density over the whole profile
  ScaleHeight,    // Mars's density scale height near the ground, m
  WindSpeed,      // horizontal wind, m/s, the same at every height
  WindDirection,  // direction the wind blows from, degrees clockwise from north
  CapsuleDrag,    // factor on the entry capsule's drag coefficients
  LanderDrag,     // factor on the lander's drag coefficients
  LanderThrust,   // factor on the lander's engines' thrust and flow
  PointingPitch,  // the bus's attitude error at the release about its pitch axis, degrees
  PointingYaw,    // ... about its yaw axis, degrees
  ReleaseTime,    // time of the release key (J), s since the start
};
constexpr int kQuantityCount = 12;

struct QuantityInfo {
  const char* name;  // as in the dispersion file, --grid and runs.csv
  const char* unit;
  const char* meaning;
};
const QuantityInfo& Info(Quantity q);
// The quantity of a name; false if there is none.
bool FindQuantity(const std::string& name, Quantity& q);

// The values a quantity may take: the host's own limits for what a scenario states (factors in
// (0, 100], scale heights in 1 to 100 km, winds of 0 to 1000 m/s from 0 to 360 degrees), a key
// script's times from 0, flight-path angles within +-90 degrees, speeds above 0.
bool InRange(Quantity q, double v);
// The range as text, "(0, 100]".
std::string RangeText(Quantity q);

enum class Distribution { Fixed, Normal, Uniform };

struct Spread {
  Distribution distribution = Distribution::Fixed;
  bool has_mean = false;  // Normal: mean given, else the nominal value
  double mean = 0;
  double sigma = 0;                  // Normal
  double min = -1e300, max = 1e300;  // Uniform bounds; Normal truncation
};

struct Dispersions {
  std::string path;
  std::string text;  // the file as read, so that shards can show they used the same
  std::array<Spread, kQuantityCount> spreads;
  const Spread& Of(Quantity q) const { return spreads[static_cast<int>(q)]; }
};

// Reads a dispersion file. Throws HostError: 66 when it cannot be read, 65 for a file that
// cannot be used (its path, line and what was expected), among them one that states a value out
// of its quantity's range. A normal spread the file leaves open on a side the host bounds is
// truncated there.
Dispersions LoadDispersions(const std::string& path);
Dispersions ParseDispersions(const std::string& text, const std::string& path);

}  // namespace campaign
