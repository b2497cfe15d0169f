// What became of a run: its outcome and the figures runs.csv keeps of it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "flight_record.h"
#include "mission.h"

namespace campaign {

// Outcomes, success first (the scenario's goal met), then the failures in the order of the
// sequence. The lander is the goal's vessel.
enum class Outcome {
  Landed,             // the goal met: the lander at rest on the ground within its limits
  CapsuleBreakUp,     // the capsule broke up in the air
  NoParachute,        // the parachute never deployed
  HeatShieldKept,     // the heat shield was never jettisoned
  LanderDeleted,      // the lander was deleted, the capsule intact
  LanderNotReleased,  // the lander did not leave the capsule in flight
  CrashHard,          // the host's verdict: an impact faster than the lander's legs take
  CrashTipped,        // the host's verdict: at rest tipped over on its body
  CrashTankEmpty,     // the lander's tank ran dry before it was down
  StillFlying,        // the goal still open at the time limit
  Fault,              // the run itself failed (its process died or the host refused it)
};
constexpr int kOutcomeCount = 11;
const char* OutcomeName(Outcome o);
const char* OutcomeMeaning(Outcome o);
bool FindOutcome(const std::string& name, Outcome& o);

// The figures of a run, in runs.csv's order after the index, the cell and the inputs.
enum Figure {
  kEndTime,
  kChuteT,
  kChuteAlt,
  kChuteSpeed,
  kShieldT,
  kShieldAlt,
  kShieldSpeed,
  kReleaseT,
  kReleaseAlt,
  kReleaseSpeed,
  kPoweredT,
  kPoweredAlt,
  kPoweredSpeed,
  kTouchdownT,
  kPeakDecel,
  kPeakDecelAlt,
  kPeakDrag,
  kPeakDragAlt,
  kTouchdownVspeed,
  kTouchdownHspeed,
  kTouchdownTilt,
  kImpactSpeed,
  kPropellantLeft,
  kLatitude,
  kLongitude,
  kDownrange,
  kCrossrange,
  kCapsuleDistance,
  kFigureCount
};
struct FigureInfo {
  const char* name;
  const char* unit;
};
const FigureInfo& FigureOf(int f);

// One row of runs.csv. Figures a run does not have are NaN (written empty).
struct RunRow {
  long index = 0;
  long cell = 0;
  Values inputs{};
  Outcome outcome = Outcome::Fault;
  std::string fault;  // what went wrong, for a fault
  std::array<double, kFigureCount> figures{};
};

// The nominal landing site and the ground track's direction there, for downrange and
// crossrange.
struct Site {
  bool known = false;
  double latitude = 0, longitude = 0;  // rad
  double azimuth = 0;                  // rad clockwise from north, along the track
};

Outcome Classify(const FlightRecord& f);
// The row of a flown run.
RunRow RowOf(long index, long cell, const Values& inputs, const FlightRecord& f, const Site& nominal,
             double mars_radius);
// The site a nominal flight ended at (the goal's vessel, or failing that the capsule).
Site SiteOf(const FlightRecord& f);

}  // namespace campaign
