/*
 * Turns a FlightRecord into a run's outcome and figures. Classify walks the recorded sequence in
 * order, breakup, parachute, heat shield, then the lander's goal record, and returns the first
 * failure found. RowOf fills the figures from the record's named moments, its peaks and the goal
 * vessel's end, leaving NaN where the flight never got that far, and measures downrange and
 * crossrange against a Site that SiteOf takes from a nominal flight. The name tables are indexed
 * by the enums' values, so their order must follow outcomes.h.
 */
#include "outcomes.h"

#include <cmath>
#include <limits>

#include "math3.h"

namespace campaign {

namespace {

// The same class name MissionWatch uses, so matching a vessel end's class_name finds the capsule.
constexpr const char* kCapsuleClass = flight::MissionWatch::kCapsuleClass;

// Propellant below this counts as an empty tank, kg.
constexpr double kEmptyTank = 1e-3;

struct OutcomeInfo {
  const char* name;
  const char* meaning;
};
// Indexed by Outcome, so entries keep the enum's order; these names are what FindOutcome accepts.
constexpr OutcomeInfo kOutcomes[kOutcomeCount] = {
    {"landed", "the goal met: the lander at rest on the ground, within its limits"},
    {"capsule_breakup", "the capsule broke up in the air"},
    {"no_parachute", "the parachute never deployed"},
    {"heatshield_kept", "the heat shield was never jettisoned"},
    {"lander_deleted", "the lander was deleted, the capsule intact"},
    {"lander_not_released", "the lander did not leave the capsule before the ground"},
    {"crash_hard_touchdown", "the lander met the ground faster than its legs take"},
    {"crash_tipped", "the lander came to rest tipped over on its body"},
    {"crash_tank_empty", "the lander's tank ran dry before it was down"},
    {"still_flying", "the lander not yet landed at the time limit"},
    {"fault", "the run itself failed"},
};

// Indexed by Figure, which is also runs.csv's column order after the inputs.
constexpr FigureInfo kFigures[kFigureCount] = {
    {"end_t", "s"},
    {"chute_t", "s"},
    {"chute_alt", "m"},
    {"chute_airspeed", "m/s"},
    {"shield_t", "s"},
    {"shield_alt", "m"},
    {"shield_airspeed", "m/s"},
    {"release_t", "s"},
    {"release_alt", "m"},
    {"release_airspeed", "m/s"},
    {"powered_t", "s"},
    {"powered_alt", "m"},
    {"powered_airspeed", "m/s"},
    {"touchdown_t", "s"},
    {"peak_decel", "m/s2"},
    {"peak_decel_alt", "m"},
    {"peak_drag", "N"},
    {"peak_drag_alt", "m"},
    {"touchdown_vspeed", "m/s"},
    {"touchdown_hspeed", "m/s"},
    {"touchdown_tilt", "deg"},
    {"impact_speed", "m/s"},
    {"propellant_left", "kg"},
    {"latitude", "deg"},
    {"longitude", "deg"},
    {"downrange", "m"},
    {"crossrange", "m"},
    {"capsule_distance", "m"},
};

// Moments match by exact text and the first occurrence wins; the pointer is into f.
const flight::Moment* Find(const FlightRecord& f, const char* what) {
  for (const flight::Moment& m : f.moments)
    if (m.what == what) return &m;
  return nullptr;
}

const VesselEnd* EndOfClass(const FlightRecord& f, const char* cls) {
  for (const VesselEnd& e : f.ends)
    if (e.class_name == cls) return &e;
  return nullptr;
}

// The goal's vessel at the end, if it is still there.
const VesselEnd* EndOfGoal(const FlightRecord& f) {
  // An empty goal vessel name matches no end.
  for (const VesselEnd& e : f.ends)
    if (!f.outcome.vessel.empty() && e.name == f.outcome.vessel) return &e;
  return nullptr;
}

}  // namespace

// No range check; o must be one of the enum's values.
const char* OutcomeName(Outcome o) { return kOutcomes[static_cast<int>(o)].name; }
const char* OutcomeMeaning(Outcome o) { return kOutcomes[static_cast<int>(o)].meaning; }
// o is left unchanged when no name matches.
bool FindOutcome(const std::string& name, Outcome& o) {
  for (int i = 0; i < kOutcomeCount; ++i)
    if (name == kOutcomes[i].name) {
      o = static_cast<Outcome>(i);
      return true;
    }
  return false;
}
const FigureInfo& FigureOf(int f) { return kFigures[f]; }

Outcome Classify(const FlightRecord& f) {
  if (f.outcome.verdict == flight::Verdict::kMet) return Outcome::Landed;
  // why the goal was not met: the first failure of the sequence the world recorded
  const flight::GoalRecord& lander = f.outcome.record;
  // The order of these checks sets precedence: a run recording a breakup and no parachute is
  // CapsuleBreakUp; Fault is never returned here.
  if (Find(f, "capsule broke up")) return Outcome::CapsuleBreakUp;
  if (!Find(f, "parachute deployed")) return Outcome::NoParachute;
  if (!Find(f, "heat shield jettisoned")) return Outcome::HeatShieldKept;
  if (lander.deleted) return Outcome::LanderDeleted;
  // never there, never let go, or let go only as a wreck on the ground
  if (!lander.existed || (lander.carried && !lander.released) || !lander.crashed_on.empty())
    return Outcome::LanderNotReleased;
  // the host's verdict says how it crashed; a tank that was dry before the ground came is why
  if (lander.crashed) {
    // A crash after touching down with under 1 g of propellant counts as a dry tank, whatever the
    // host's crash cause.
    if (lander.touched_down && f.touchdown_propellant < kEmptyTank) return Outcome::CrashTankEmpty;
    return lander.crash.cause == host::CrashCause::kTipped ? Outcome::CrashTipped : Outcome::CrashHard;
  }
  return Outcome::StillFlying;
}

Site SiteOf(const FlightRecord& f) {
  Site s;
  const VesselEnd* end = EndOfGoal(f);
  // Without the goal's vessel the capsule's end stands in; without either the site stays unknown.
  if (!end) end = EndOfClass(f, kCapsuleClass);
  if (!end) return s;
  s.known = true;
  s.latitude = end->latitude;
  s.longitude = end->longitude;
  // the great-circle course from the release point, as it arrives at the site
  const double dlon = s.longitude - f.release_longitude;
  // The initial bearing from the site toward the release point, both atan2 arguments negated to
  // turn it by 180 degrees; latitudes and longitudes are in radians.
  s.azimuth = std::atan2(-std::sin(-dlon) * std::cos(f.release_latitude),
                         -(std::cos(s.latitude) * std::sin(f.release_latitude) -
                           std::sin(s.latitude) * std::cos(f.release_latitude) * std::cos(-dlon)));
  return s;
}

RunRow RowOf(long index, long cell, const Values& inputs, const FlightRecord& f, const Site& nominal,
             double mars_radius) {
  RunRow r;
  r.index = index;
  r.cell = cell;
  r.inputs = inputs;
  r.outcome = Classify(f);
  // Every figure starts as NaN, so one not reached stays empty in runs.csv.
  r.figures.fill(std::numeric_limits<double>::quiet_NaN());
  auto& g = r.figures;
  g[kEndTime] = f.end_time;
  auto moment = [&](const char* what, int t, int alt, int speed) {
    if (const flight::Moment* m = Find(f, what)) {
      g[t] = m->t;
      if (alt >= 0) g[alt] = m->alt;
      if (speed >= 0) g[speed] = m->speed;
    }
  };
  moment("parachute deployed", kChuteT, kChuteAlt, kChuteSpeed);
  moment("heat shield jettisoned", kShieldT, kShieldAlt, kShieldSpeed);
  moment("lander released", kReleaseT, kReleaseAlt, kReleaseSpeed);
  moment("powered descent", kPoweredT, kPoweredAlt, kPoweredSpeed);
  const flight::GoalRecord& touched = f.outcome.record;
  if (touched.touched_down) g[kTouchdownT] = touched.touchdown_t;
  // A zero peak means none was recorded, so the figure stays empty rather than 0.
  if (f.peak_deceleration.value > 0) {
    g[kPeakDecel] = f.peak_deceleration.value;
    g[kPeakDecelAlt] = f.peak_deceleration.when.alt;
  }
  if (f.peak_drag.value > 0) {
    g[kPeakDrag] = f.peak_drag.value;
    g[kPeakDragAlt] = f.peak_drag.when.alt;
  }
  const bool wreck_let_go = !touched.crashed_on.empty();  // crashed on board, let go on the ground
  if (touched.touched_down && !wreck_let_go) {
    g[kTouchdownVspeed] = -touched.touchdown_vspeed;  // downward positive, as a person reads it
    g[kTouchdownHspeed] = touched.touchdown_hspeed;
    // Dividing by RAD converts radians to degrees, as for latitude and longitude below.
    g[kTouchdownTilt] = f.touchdown_tilt / RAD;
  }
  // Impact speed is kept only for impact crashes, not tipping.
  if (touched.crashed && touched.crash.cause == host::CrashCause::kImpact && !wreck_let_go)
    g[kImpactSpeed] = touched.crash.speed;
  const VesselEnd* lander = EndOfGoal(f);
  const VesselEnd* capsule = EndOfClass(f, kCapsuleClass);
  if (lander) {
    // Propellant is recorded whenever the goal vessel exists, attached or not.
    g[kPropellantLeft] = lander->propellant;
    // Ground position figures only for a lander off the capsule and down, landed or crashed.
    if (!lander->attached && (lander->landed || lander->crashed)) {
      g[kLatitude] = lander->latitude / RAD;
      g[kLongitude] = lander->longitude / RAD;
      if (nominal.known) {
        // offsets over the ground in the tangent plane at the nominal site
        double dlon = lander->longitude - nominal.longitude;
        // Wraps into [−π, π], so crossing the 180° meridian gives a small offset: a 359°
        // difference becomes −1°.
        dlon = std::remainder(dlon, 2 * M_PI);
        // A flat tangent-plane approximation, east = R·cos(lat)·Δlon and north = R·Δlat, rotated
        // onto the track: downrange along the azimuth, crossrange positive to its right.
        const double east = mars_radius * std::cos(nominal.latitude) * dlon;
        const double north = mars_radius * (lander->latitude - nominal.latitude);
        g[kDownrange] = east * std::sin(nominal.azimuth) + north * std::cos(nominal.azimuth);
        g[kCrossrange] = east * std::cos(nominal.azimuth) - north * std::sin(nominal.azimuth);
      }
      // Straight-line distance between the two positions, not over the ground.
      if (capsule) g[kCapsuleDistance] = length(lander->position - capsule->position);
    }
  }
  return r;
}

}  // namespace campaign
