#include "outcomes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math3.h"

namespace campaign {

namespace {

constexpr const char* kCapsuleClass = flight::MissionWatch::kCapsuleClass;
constexpr const char* kLanderClass = flight::MissionWatch::kLanderClass;

// Propellant below this counts as an empty tank, kg.
constexpr double kEmptyTank = 1e-3;

struct OutcomeInfo {
  const char* name;
  const char* meaning;
};
constexpr OutcomeInfo kOutcomes[kOutcomeCount] = {
    {"landed", "the lander at rest on its legs, no crash"},
    {"capsule_breakup", "the capsule broke up in the air"},
    {"no_parachute", "the parachute never deployed"},
    {"heatshield_kept", "the heat shield was never jettisoned"},
    {"lander_not_released", "the lander did not leave the capsule before the ground"},
    {"crash_hard_touchdown", "the lander met the ground faster than its legs take"},
    {"crash_tipped", "the lander came to rest tipped over on its body"},
    {"crash_tank_empty", "the lander's tank ran dry before it was down"},
    {"still_flying", "not everything at rest at the time limit"},
    {"fault", "the run itself failed"},
};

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

}  // namespace

const char* OutcomeName(Outcome o) { return kOutcomes[static_cast<int>(o)].name; }
const char* OutcomeMeaning(Outcome o) { return kOutcomes[static_cast<int>(o)].meaning; }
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
  if (std::find(f.deleted.begin(), f.deleted.end(), kCapsuleClass) != f.deleted.end()) return Outcome::CapsuleBreakUp;
  if (!Find(f, "parachute deployed")) return Outcome::NoParachute;
  if (!Find(f, "heat shield jettisoned")) return Outcome::HeatShieldKept;
  const VesselEnd* lander = EndOfClass(f, kLanderClass);
  if (!Find(f, "lander released") || !lander || lander->attached || f.lander_crash_attached)
    return Outcome::LanderNotReleased;
  // the host's verdict says how it crashed; a tank that was dry before the ground came is why
  if (lander->crashed) {
    if (f.lander_touchdown && f.touchdown_propellant < kEmptyTank) return Outcome::CrashTankEmpty;
    return f.lander_crash == "tipped" ? Outcome::CrashTipped : Outcome::CrashHard;
  }
  if (!lander->landed) return Outcome::StillFlying;
  return Outcome::Landed;
}

Site SiteOf(const FlightRecord& f) {
  Site s;
  const VesselEnd* end = EndOfClass(f, kLanderClass);
  if (!end) end = EndOfClass(f, kCapsuleClass);
  if (!end) return s;
  s.known = true;
  s.latitude = end->latitude;
  s.longitude = end->longitude;
  // the great-circle course from the release point, as it arrives at the site
  const double dlon = s.longitude - f.release_longitude;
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
  moment("lander touchdown", kTouchdownT, -1, -1);
  if (f.peak_deceleration.value > 0) {
    g[kPeakDecel] = f.peak_deceleration.value;
    g[kPeakDecelAlt] = f.peak_deceleration.when.alt;
  }
  if (f.peak_drag.value > 0) {
    g[kPeakDrag] = f.peak_drag.value;
    g[kPeakDragAlt] = f.peak_drag.when.alt;
  }
  if (f.lander_touchdown && !f.lander_crash_attached) {  // not a wreck let go on the ground
    g[kTouchdownVspeed] = -f.touchdown_vspeed;           // downward positive, as a person reads it
    g[kTouchdownHspeed] = f.touchdown_hspeed;
    g[kTouchdownTilt] = f.touchdown_tilt / RAD;
  }
  if (f.lander_crash == "impact" && !f.lander_crash_attached) g[kImpactSpeed] = f.impact_speed;
  const VesselEnd* lander = EndOfClass(f, kLanderClass);
  const VesselEnd* capsule = EndOfClass(f, kCapsuleClass);
  if (lander) {
    g[kPropellantLeft] = lander->propellant;
    if (!lander->attached && (lander->landed || lander->crashed)) {
      g[kLatitude] = lander->latitude / RAD;
      g[kLongitude] = lander->longitude / RAD;
      if (nominal.known) {
        // offsets over the ground in the tangent plane at the nominal site
        double dlon = lander->longitude - nominal.longitude;
        dlon = std::remainder(dlon, 2 * M_PI);
        const double east = mars_radius * std::cos(nominal.latitude) * dlon;
        const double north = mars_radius * (lander->latitude - nominal.latitude);
        g[kDownrange] = east * std::sin(nominal.azimuth) + north * std::cos(nominal.azimuth);
        g[kCrossrange] = east * std::cos(nominal.azimuth) - north * std::sin(nominal.azimuth);
      }
      if (capsule) g[kCapsuleDistance] = length(lander->position - capsule->position);
    }
  }
  return r;
}

}  // namespace campaign
