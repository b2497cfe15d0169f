/*
 * LoadMission reads a scenario and its key script, takes Mars's constants, the first vessel in
 * flight around Mars and the first `key J` command, and records each dispersed quantity's nominal
 * value, NaN where the scenario offers none. CheckApplicable then refuses dispersions that vary a
 * quantity left at NaN. MakeRun takes a drawn Values array and rewrites the scenario text line by
 * line: the entry vessel's RPOS, RVEL and AROT lines when an entry quantity moved, the environment
 * block's condition lines replaced by a freshly formatted set, and the release key's time in the
 * key script.
 */
#include "mission.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "air_conditions.h"
#include "atmosphere.h"
#include "body.h"
#include "math3.h"
#include "table.h"
#include "text_input.h"
#include "world.h"

namespace campaign {

namespace fs = std::filesystem;

namespace {

// Radians per degree; entry angles, pointing errors and AROT are held in degrees.
constexpr double kDeg = M_PI / 180;
// The class names whose drag and thrust factors are looked up in, and written to, the scenario's
// conditions.
const char* const kCapsuleClass = "QUARN/quarn_edl_capsule";
const char* const kLanderClass = "QUARN/quarn_vlqn";

// what names the kind of file in messages; bad() after reading catches a read failure after a
// successful open.
std::string ReadFile(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw host::HostError(host::kExitNoInput, std::string("cannot open ") + what + " " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    throw host::HostError(host::kExitNoInput,
                          std::string("cannot read ") + what + " " + path + ": " + std::strerror(errno));
  return text;
}

double Get(const Values& v, Quantity q) { return v[static_cast<int>(q)]; }
// Two NaNs count as unmoved; otherwise NaN != NaN would mark every quantity the scenario lacks as
// moved.
bool Moved(const Mission& m, const Values& v, Quantity q) {
  const double a = Get(v, q), b = m.nominal[static_cast<int>(q)];
  return a != b && !(std::isnan(a) && std::isnan(b));
}

// Speed and flight-path angle at the entry interface of the conic through (r, v).
void EntryOf(const Mission& m, const VECTOR3& r, const VECTOR3& v, double& speed, double& angle) {
  // Energy conservation gives the speed at the interface, speed² = v0² + 2GM(1/rei − 1/r0);
  // starting exactly at rei returns v0. Angular momentum |r×v| = rei·speed·cos(angle) gives the
  // angle, negative when r·v < 0 (descending), and c is clamped so rounding cannot make acos
  // return NaN.
  const double rei = m.mars_radius + kEntryInterface;
  const double v0 = length(v), r0 = length(r);
  speed = std::sqrt(v0 * v0 + 2 * m.mars_gm * (1 / rei - 1 / r0));
  const double c = length(crossp(r, v)) / (rei * speed);
  angle = (dotp(r, v) < 0 ? -1 : 1) * std::acos(c > 1 ? 1 : c) / kDeg;
}

}  // namespace

Mission LoadMission(const std::string& scenario_path, const std::string& keys_path) {
  Mission m;
  m.scenario_path = scenario_path;
  m.scenario_text = ReadFile(scenario_path, "scenario file");
  m.scenario = host::ParseScenario(m.scenario_text, scenario_path);
  m.keys_path = keys_path;
  if (m.keys_path.empty()) {
    // e.g. flights/entry.scn looks for flights/entry.keys; an error from exists counts as no file.
    fs::path beside = fs::path(scenario_path).replace_extension(".keys");
    std::error_code ec;
    if (fs::exists(beside, ec)) m.keys_path = beside.string();
  }
  if (!m.keys_path.empty()) {
    m.keys_text = ReadFile(m.keys_path, "key script");
    m.keys = host::ParseKeyScript(m.keys_text, m.keys_path);
  }

  // Every quantity starts as NaN, so any not set below stays absent from the scenario.
  m.nominal.fill(std::numeric_limits<double>::quiet_NaN());
  // Only the body named "Mars" is used; without one, gm and radius stay 0 and ScaleHeight stays
  // NaN.
  for (const host::Body& b : host::SolarSystem())
    if (b.name == "Mars") {
      m.mars_gm = b.gm;
      m.mars_radius = b.radius;
      // the scale height of the air the scenario flies in: its own model's, or Mars's default
      std::shared_ptr<const host::Atmosphere> air = b.atmosphere;
      // A Mars atmosphere choice naming a known model replaces the default; a later such choice
      // wins over an earlier one.
      for (const host::AtmosphereChoice& a : m.scenario.atmospheres)
        if (a.body == "Mars")
          if (const host::AtmosphereModel* model = host::FindAtmosphereModel(a.body, a.model)) air = model->make();
      // The scenario's own stated scale height, if positive, overrides this further down.
      m.nominal[static_cast<int>(Quantity::ScaleHeight)] = host::DatumScaleHeight(*air);
    }

  for (std::size_t i = 0; i < m.scenario.vessels.size() && m.entry_vessel < 0; ++i) {
    host::StandardLines s;
    for (const host::ScenarioLine& l : m.scenario.vessels[i].lines) host::ParseStandardLine(l.text.c_str(), s);
    // A vessel qualifies when it orbits Mars, is not landed, has both position and velocity, and
    // its lines parsed without error.
    if (s.body == "Mars" && !s.landed && s.has_rpos && s.has_rvel && s.error.empty()) {
      m.entry_vessel = static_cast<int>(i);
      m.entry_state = s;
    }
  }
  auto nominal = [&m](Quantity q) -> double& { return m.nominal[static_cast<int>(q)]; };
  if (m.entry_vessel >= 0) {
    // The nominal entry speed and angle are derived from the state itself, so a run drawing
    // exactly these values leaves the state untouched; the pointing errors get a nominal of 0 only
    // here, else they stay NaN.
    EntryOf(m, m.entry_state.rpos, m.entry_state.rvel, nominal(Quantity::EntrySpeed), nominal(Quantity::EntryAngle));
    nominal(Quantity::PointingPitch) = nominal(Quantity::PointingYaw) = 0;
  }
  // The first Key command with text "J" is the release; its time is the nominal release time.
  for (std::size_t i = 0; i < m.keys.commands.size(); ++i)
    if (m.keys.commands[i].kind == host::KeyCommand::Key && m.keys.commands[i].text == "J") {
      m.release_key = static_cast<int>(i);
      nominal(Quantity::ReleaseTime) = m.keys.commands[i].t;
      break;
    }

  // the air and the classes as the scenario states them, else still air and factors of 1
  const host::Conditions& c = m.scenario.conditions;
  const host::AirConditions air = c.air.count("Mars") ? c.air.at("Mars") : host::AirConditions{};
  nominal(Quantity::Density) = air.density_factor;
  if (air.scale_height > 0) nominal(Quantity::ScaleHeight) = air.scale_height;
  // One wind point gives its speed and direction, none gives still air; a profile of several
  // points has no single value, so NaN, and varying wind is then refused.
  nominal(Quantity::WindSpeed) = air.wind.size() == 1 ? air.wind[0].speed : air.wind.empty() ? 0 : NAN;
  nominal(Quantity::WindDirection) = air.wind.size() == 1 ? air.wind[0].from : air.wind.empty() ? 0 : NAN;
  auto factor = [&c](const char* cls, bool drag) {
    auto f = c.classes.find(cls);
    // A class the conditions do not list has factor 1.
    return f == c.classes.end() ? 1.0 : drag ? f->second.drag : f->second.thrust;
  };
  nominal(Quantity::CapsuleDrag) = factor(kCapsuleClass, true);
  nominal(Quantity::LanderDrag) = factor(kLanderClass, true);
  nominal(Quantity::LanderThrust) = factor(kLanderClass, false);
  return m;
}

void CheckApplicable(const Mission& m, const Dispersions& d) {
  for (int i = 0; i < kQuantityCount; ++i) {
    const Spread& s = d.spreads[i];
    // A spread varies the quantity when its distribution is not Fixed or when it sets a mean.
    const bool varied = s.distribution != Distribution::Fixed || s.has_mean;
    if (varied && std::isnan(m.nominal[i]))
      throw host::HostError(host::kExitDataErr, d.path + ": expected quantities the scenario has, but " +
                                                    m.scenario_path + " has no " + Info(static_cast<Quantity>(i)).name +
                                                    " (" + Info(static_cast<Quantity>(i)).meaning + ")");
  }
}

RunInputs MakeRun(const Mission& m, const Values& v) {
  // the entry vessel's state: the conic through the entry interface at the drawn speed and
  // angle, from the same place; its attitude turned with its velocity, then the pointing error
  std::string rpos_rvel_arot[3];
  // The state is rewritten only when there is an entry vessel and one of the four entry quantities
  // moved; otherwise the three strings stay empty and the vessel's lines pass through as written.
  if (m.entry_vessel >= 0 && (Moved(m, v, Quantity::EntrySpeed) || Moved(m, v, Quantity::EntryAngle) ||
                              Moved(m, v, Quantity::PointingPitch) || Moved(m, v, Quantity::PointingYaw))) {
    const host::StandardLines& s = m.entry_state;
    const VECTOR3 r = s.rpos, vel = s.rvel;
    const double r0 = length(r), rei = m.mars_radius + kEntryInterface;
    const double speed = Get(v, Quantity::EntrySpeed), angle = Get(v, Quantity::EntryAngle) * kDeg;
    // The same relations inverted: energy from the drawn speed at rei, v0 the speed at the start
    // radius with that energy, and c0 the cosine of the flight-path angle there from r0·v0·cos(γ0)
    // = rei·speed·cos(angle).
    const double energy = 0.5 * speed * speed - m.mars_gm / rei;
    const double v0 = std::sqrt(2 * (energy + m.mars_gm / r0));
    const double c0 = rei * speed * std::cos(angle) / (r0 * v0);
    // Fails when the energy leaves no real speed at r0 or no angle at r0 gives that angular
    // momentum; NaN fails both tests as written.
    if (!(v0 > 0) || !(c0 <= 1))
      throw host::HostError(host::kExitDataErr, m.scenario_path + ": no conic from the start state reaches " +
                                                    Exact(Get(v, Quantity::EntrySpeed)) + " m/s at " +
                                                    Exact(Get(v, Quantity::EntryAngle)) + " degrees");
    // The start angle takes the drawn angle's sign, so a descending entry starts descending.
    const double gamma0 = (angle < 0 ? -1 : 1) * std::acos(c0);
    // A frame in the current orbit plane: up radial, normal along r×v, ahead horizontal in the
    // direction of motion; the new velocity keeps the plane and position.
    const VECTOR3 up = unit(r), normal = unit(crossp(r, vel)), ahead = crossp(normal, up);
    const double gamma_was = std::atan2(dotp(vel, up), dotp(vel, ahead));
    const VECTOR3 vnew = (ahead * std::cos(gamma0) + up * std::sin(gamma0)) * v0;
    // the velocity turned by (gamma0 - gamma_was) from `ahead` toward `up`: about ahead x up
    MATRIX3 R =
        host::Mul(host::AxisAngle(crossp(ahead, up), gamma0 - gamma_was), host::MatrixFromAngles(s.arot * kDeg));
    // pointing error: nose (+z) toward +y by the pitch error, then toward -x by the yaw error
    const double p = Get(v, Quantity::PointingPitch) * kDeg, q = Get(v, Quantity::PointingYaw) * kDeg;
    // The pitch turns z toward y within the y–z plane, then the yaw turns the result toward −x; y1
    // and x2 are turned with them so the columns stay orthonormal.
    VECTOR3 x = host::Col(R, 0), y = host::Col(R, 1), z = host::Col(R, 2);
    const VECTOR3 z1 = z * std::cos(p) + y * std::sin(p), y1 = y * std::cos(p) - z * std::sin(p);
    const VECTOR3 z2 = z1 * std::cos(q) - x * std::sin(q), x2 = x * std::cos(q) + z1 * std::sin(q);
    R = host::FromCols(x2, y1, z2);
    // as the host writes its standard lines
    host::StandardLines moved;
    moved.has_rpos = moved.has_rvel = moved.has_arot = true;
    moved.rpos = r;
    moved.rvel = vnew;
    moved.arot = host::AnglesFromMatrix(R) / kDeg;
    // Slots fill in the order FormatStandardLines yields them; only the three keys are kept.
    int k = 0;
    for (const auto& [key, value] : host::FormatStandardLines(moved))
      if (key == "RPOS" || key == "RVEL" || key == "AROT") rpos_rvel_arot[k++] = key + " " + value;
  }

  // the day's conditions, in place of any the scenario states
  host::Conditions c = m.scenario.conditions;
  // operator[] adds a Mars entry when the scenario stated none.
  host::AirConditions& air = c.air["Mars"];
  // Density is always written; the scale height only when drawn off nominal, else the scenario's
  // own value stays.
  air.density_factor = Get(v, Quantity::Density);
  air.scale_height = Moved(m, v, Quantity::ScaleHeight) ? Get(v, Quantity::ScaleHeight) : air.scale_height;
  // With neither wind quantity moved, the scenario's own wind profile is kept.
  if (Moved(m, v, Quantity::WindSpeed) || Moved(m, v, Quantity::WindDirection))
    air.wind = {host::WindPoint{0, Get(v, Quantity::WindSpeed), Get(v, Quantity::WindDirection)}};
  c.classes[kCapsuleClass].drag = Get(v, Quantity::CapsuleDrag);
  c.classes[kLanderClass].drag = Get(v, Quantity::LanderDrag);
  c.classes[kLanderClass].thrust = Get(v, Quantity::LanderThrust);
  const std::string conditions = host::FormatConditions(c);

  RunInputs out;
  const std::vector<std::string> lines = host::text::Lines(m.scenario_text);
  const host::ScenarioVessel* entry = m.entry_vessel >= 0 ? &m.scenario.vessels[m.entry_vessel] : nullptr;
  // The new conditions go in just before END_ENVIRONMENT, and the END line itself still falls
  // through to be written.
  bool in_environment = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::string line = lines[i];
    const std::vector<std::string> w = host::text::Words(line);
    const std::string first = w.empty() ? "" : w[0];
    if (first == "BEGIN_ENVIRONMENT") in_environment = true;
    if (in_environment && first == "END_ENVIRONMENT") {
      in_environment = false;
      out.scenario += conditions;
    }
    if (in_environment) {
      std::string expected;
      host::Conditions scratch;
      // Inside the block, any line that parses as a condition line is dropped into a throwaway,
      // since the formatted conditions replace it; other lines are kept.
      if (!w.empty() && host::ParseConditionLine(w, number, scratch, expected) != host::ConditionLine::NotOne) continue;
    }
    // Only lines numbered as the entry vessel's are replaced; the five-character compare matches a
    // four-letter key and its space, e.g. "RVEL " against the line's first word.
    if (entry && !rpos_rvel_arot[0].empty())
      for (const host::ScenarioLine& l : entry->lines)
        if (l.number == number) {
          for (const std::string& replacement : rpos_rvel_arot)
            if (replacement.compare(0, 5, first + " ") == 0) line = "  " + replacement;
        }
    out.scenario += line + "\n";
  }

  // the release key at its drawn time
  const std::vector<std::string> keys = host::text::Lines(m.keys_text);
  // The 1-based line of the release command, or 0, which matches no line, when there is none or
  // its time was not moved.
  const int release_line =
      m.release_key >= 0 && Moved(m, v, Quantity::ReleaseTime) ? m.keys.commands[m.release_key].line : 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string line = keys[i];
    if (static_cast<int>(i) + 1 == release_line) {
      // The first word, the time, is replaced while indentation and the rest of the line are kept:
      // "  12.5 key J" with a drawn 13.1 becomes "  13.1 key J".
      const std::size_t start = line.find_first_not_of(" \t");
      const std::size_t end = line.find_first_of(" \t", start);
      line = line.substr(0, start) + Exact(Get(v, Quantity::ReleaseTime)) + line.substr(end);
    }
    out.keys += line + "\n";
  }
  return out;
}

std::string RunName(long index) {
  char buf[32];
  // Pads to at least four digits: 7 gives "run-0007", 12345 gives "run-12345".
  std::snprintf(buf, sizeof buf, "run-%04ld", index);
  return buf;
}

}  // namespace campaign
