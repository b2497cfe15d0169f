#include "telemetry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "kinematics.h"
#include "math3.h"
#include "number_text.h"

namespace outputs {

namespace {

// A numeric column and how the file writes it: fixed decimals, or kSignificant for values
// spanning many orders of magnitude.
constexpr int kSignificant = -1;
struct Column {
  const char* name;
  int decimals;
};
constexpr Column kColumns[] = {
    {"alt", 3},       {"airspeed", 3}, {"vspeed", 3},  {"groundspeed", 3}, {"mass", 3}, {"propellant", 3},
    {"pitch", 3},     {"bank", 3},     {"drag", 3},    {"mach", 4},        {"dynp", 3}, {"density", kSignificant},
    {"main", 4},      {"contact", 0},  {"exhaust", 4}, {"thr0", 4},        {"thr1", 4}, {"thr2", 4},
    {"stackmass", 3}, {"heading", 3},  {"aoa", 3},     {"gload", 4},
};
static_assert(sizeof kColumns / sizeof kColumns[0] == kTelemetryColumns);
// so that any value's text fits TelemetryFile::kMaxField: 15 digits, a sign, a point, decimals
static_assert([] {
  for (const Column& c : kColumns)
    if (c.decimals > 6) return false;
  return true;
}());
constexpr std::size_t kThrustersShown = 3;

// As printf's %.*f, and %.*e for values far beyond a flight's; %.6g for kSignificant. Writes at
// p, with room for TelemetryFile::kMaxField; returns the text's end.
char* WriteNumber(char* p, double v, int decimals) {
  char* const last = p + TelemetryFile::kMaxField;
  std::to_chars_result r;
  if (decimals == kSignificant)
    r = std::to_chars(p, last, v, std::chars_format::general, 6);
  else if (std::fabs(v) < 1e15)
    r = std::to_chars(p, last, v, std::chars_format::fixed, decimals);
  else
    r = std::to_chars(p, last, v, std::chars_format::scientific, decimals);
  return r.ptr;  // the columns' decimals keep every such text within the room
}

// The strongest of a vessel's exhausts and particle streams, 0 when it shows none.
double ExhaustLevel(const host::Vessel& v) {
  double level = 0;
  for (const auto& s : v.config.streams) level = std::max(level, s->Level());
  for (const auto& e : v.config.exhausts) level = std::max(level, e.Level());
  return level;
}

// Where the nose points over the ground, rad from north toward east, 0 to 2 pi. A nose that
// points straight up or down has no heading of its own: the vessel's top (nose down) or its
// bottom (nose up) points where the nose was heading before it tipped over.
double Heading(const host::Vessel& v, const MATRIX3& horizon) {
  const MATRIX3& R = v.state.kin.R;
  VECTOR3 dir = host::Col(R, 2);
  double east = dotp(dir, host::Col(horizon, 0)), north = dotp(dir, host::Col(horizon, 2));
  if (std::hypot(east, north) < 1e-6) {
    dir = host::Col(R, 1) * (dotp(host::Col(R, 2), host::Col(horizon, 1)) < 0 ? 1.0 : -1.0);
    east = dotp(dir, host::Col(horizon, 0));
    north = dotp(dir, host::Col(horizon, 2));
  }
  const double h = std::atan2(east, north);
  if (h >= 0) return h;
  return h + 2 * PI < 2 * PI ? h + 2 * PI : 0;  // a hair west of north is north, not 360 degrees
}

// Below this airspeed (m/s) the air's direction means nothing: a vessel at rest, or hovering.
constexpr double kLeastAirspeedForAngle = 0.5;

// The angle of attack, rad: the air's flow in the vessel's y-z plane against its nose, positive
// with the flow coming from below; NaN (no angle) in air too slow to have a direction.
double AngleOfAttack(const VECTOR3& air_local) {
  if (length(air_local) < kLeastAirspeedForAngle) return std::numeric_limits<double>::quiet_NaN();
  return std::atan2(-air_local.y, air_local.z);
}

}  // namespace

const std::vector<std::string>& TelemetryColumns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Column& c : kColumns) n.push_back(c.name);
    return n;
  }();
  return names;
}

std::size_t TelemetryColumn(std::string_view name) {
  for (std::size_t i = 0; i < kTelemetryColumns; ++i)
    if (name == kColumns[i].name) return i;
  return kTelemetryColumns;
}

void AppendCsvField(std::string& out, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void ReadTelemetry(host::Vessel& vessel, TelemetryValues& values) {
  const VESSEL& v = *vessel.iface;
  double thr[kThrustersShown] = {0, 0, 0};
  for (DWORD i = 0; i < std::min<DWORD>(v.GetThrusterCount(), kThrustersShown); ++i)
    thr[i] = v.GetThrusterLevel(v.GetThrusterHandleByIndex(i));
  // what the interface's getters give, each quantity worked out once
  const VECTOR3 ground = host::GroundVelocity(vessel);
  const MATRIX3 horizon = host::HorizonFrame(vessel);
  const VECTOR3 gs = host::TMul(horizon, ground);
  // airspeed, Mach number and dynamic pressure against the air, which the day's wind moves
  const VECTOR3 air_velocity = host::AirVelocity(vessel);
  const double speed = length(air_velocity);
  const host::AtmosphereState air = host::AirAt(vessel);
  values = {host::Altitude(vessel),
            speed,
            gs.y,
            std::hypot(gs.x, gs.z),
            v.GetMass(),
            v.GetTotalPropellantMass(),
            host::Pitch(vessel) * DEG,
            host::Bank(vessel) * DEG,
            vessel.state.drag,
            air.speed_of_sound > 0 ? speed / air.speed_of_sound : 0,
            0.5 * air.density * speed * speed,
            air.density,
            v.GetThrusterGroupLevel(THGROUP_MAIN),
            vessel.state.ground_contact ? 1.0 : 0.0,
            ExhaustLevel(vessel),
            thr[0],
            thr[1],
            thr[2],
            StackMass(vessel),
            Heading(vessel, horizon) * DEG,
            AngleOfAttack(host::TMul(vessel.state.kin.R, air_velocity)) * DEG,
            LoadAcceleration(vessel) / kStandardGravity};
}

double StackMass(host::Vessel& vessel) {
  // the attachment tree below the vessel, as far down as the host simulates one
  host::Vessel* stack[kMaxStack];
  int count = 0, next = 0;
  stack[count++] = &vessel;
  double mass = 0;
  while (next < count) {
    host::Vessel* v = stack[next++];
    mass += v->Mass();
    for (const auto& a : v->config.attachments)
      if (!a->toparent && a->peer && count < kMaxStack) stack[count++] = a->peer->owner;
  }
  return mass;
}

double LoadAcceleration(host::Vessel& vessel) {
  host::Vessel* root = vessel.Root();
  const double mass = StackMass(*root);
  return mass > 0 ? length(root->state.force_local) / mass : 0;
}

char* TelemetryFile::Field::Write(char* p, double v, int decimals) {
  if (!valid || std::memcmp(&v, &value, sizeof v) != 0) {
    FixedDigits d;
    const bool quick = decimals != kSignificant && RoundFixed(v, decimals, d);
    if (!quick) {
      size = static_cast<unsigned char>(WriteNumber(text, v, decimals) - text);
    } else if (!rounded || !(d == digits)) {
      char* const end = text + kMaxField;
      const char* start = WriteFixedDigits(end, d, decimals);
      size = static_cast<unsigned char>(end - start);
      std::memmove(text, start, size);
    }
    value = v;
    valid = true;
    rounded = quick;
    digits = d;
  }
  std::memcpy(p, text, size);
  return p + size;
}

TelemetryFile::TelemetryFile(std::string path) : file_(std::move(path)) {
  std::string& out = file_.Buffer();
  out += "t,vessel";
  for (const Column& c : kColumns) {
    out += ',';
    out += c.name;
  }
  out += '\n';
}

void TelemetryFile::Row(double t, const std::string& vessel, const TelemetryValues& values) {
  char time[kMaxField];
  const std::string_view t_text(time, static_cast<std::size_t>(t_.Write(time, t, 3) - time));
  if (t_text != next_t_) {
    // a new sample: the one before it is complete, so the one before that can be written
    if (!next_t_.empty()) WriteWaiting();
    next_t_.assign(t_text);
  }
  auto it = std::find_if(vessels_.begin(), vessels_.end(), [&](const VesselFields& f) { return f.vessel == vessel; });
  if (it == vessels_.end()) {
    it = vessels_.insert(vessels_.end(), VesselFields{vessel, {}, {}, {}, {}});
    AppendCsvField(it->name, vessel);
  }
  VesselFields& f = *it;
  const std::size_t room = (kTelemetryColumns + 1) * (kMaxField + 1);
  if (row_.size() < room) row_.resize(room);
  char* const start = row_.data();
  char* p = start;
  for (std::size_t c = 0; c < kTelemetryColumns; ++c) {
    *p++ = ',';
    p = f.fields[c].Write(p, values[c], kColumns[c].decimals);
  }
  const std::string_view text(start, static_cast<std::size_t>(p - start));
  f.next.repeats = f.waiting.valid && text == f.waiting.text;
  f.next.text.assign(text);
  f.next.valid = true;
  next_.push_back(static_cast<std::size_t>(it - vessels_.begin()));
}

void TelemetryFile::WriteWaiting() {
  std::string& out = file_.Buffer();
  for (std::size_t i : waiting_) {
    const VesselFields& f = vessels_[i];
    // left out only between two rows that read the same
    if (f.waiting.repeats && f.next.valid && f.next.repeats) continue;
    out += waiting_t_;
    out += ',';
    out += f.name;
    out += f.waiting.text;
    out += '\n';
    file_.Written();
  }
  for (VesselFields& f : vessels_) {
    std::swap(f.waiting, f.next);
    f.next.valid = f.next.repeats = false;
  }
  waiting_.swap(next_);
  next_.clear();
  waiting_t_.swap(next_t_);
  next_t_.clear();
}

void TelemetryFile::Finish() {
  // the last sample's rows follow no sample that could repeat them
  WriteWaiting();
  WriteWaiting();
  file_.Finish();
}

}  // namespace outputs
