#include "mission_watch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "outcome.h"
#include "telemetry.h"

namespace flight {

// A moment of the sequence: the first host event of a kind for a vessel of a class, or the first
// step at which a field of a vessel's saved state line holds a value; with the phase of the
// flight it begins, if it begins one.
struct MissionWatch::Rule {
  const char* what;
  const char* phase;
  const char* vessel_class;
  const char* event;     // null for a state-line moment
  const char* line_key;  // null for an event moment
  int field;             // index of the value after the key
  int value;
  bool expected = true;  // a moment of the sequence, missed when it does not happen
};

namespace {

using W = MissionWatch;

// The capsule's "CHT" line: shield, lander, chute state, chute progress, collapse state, ...
// Its lander state is "lost" only once it has broken up, whether it still held the lander or not.
constexpr int kLanderStateField = 1, kLanderLost = 3;
constexpr int kChuteStateField = 2, kChuteInflating = 1, kChuteOpen = 0;
constexpr int kCollapseStateField = 4, kCollapsed = 2;
// The lander's "DSC" line: descent state first.
constexpr int kDescentStateField = 0, kPoweredDescent = 2;

// In the order the mission flies them.
const W::Rule kSequence[] = {
    {"capsule released", "entry", W::kCapsuleClass, "created", nullptr, 0, 0},
    {"lander created", nullptr, W::kLanderClass, "created", nullptr, 0, 0},
    {"parachute deployed", "under the parachute", W::kCapsuleClass, nullptr, "CHT", kChuteStateField, kChuteInflating},
    {"parachute open", nullptr, W::kCapsuleClass, nullptr, "CHT", kChuteStateField, kChuteOpen},
    {"heat shield jettisoned", nullptr, W::kHeatShieldClass, "created", nullptr, 0, 0},
    {"lander released", "lander falling free", W::kLanderClass, "detached", nullptr, 0, 0},
    {"powered descent", "powered descent", W::kLanderClass, nullptr, "DSC", kDescentStateField, kPoweredDescent},
    {"lander touchdown", "on the ground", W::kLanderClass, "touchdown", nullptr, 0, 0},
    {"capsule touchdown", nullptr, W::kCapsuleClass, "touchdown", nullptr, 0, 0},
    {"parachute collapsed", nullptr, W::kCapsuleClass, nullptr, "CHT", kCollapseStateField, kCollapsed},
    // above its drag limit the capsule breaks up and stays: only its own state says so
    {"capsule broke up", nullptr, W::kCapsuleClass, nullptr, "CHT", kLanderStateField, kLanderLost, false},
};

std::string ClassOf(host::World& world, const host::Event& e) {
  if (const auto* c = e.Find("class"))
    if (const auto* s = std::get_if<std::string>(c)) return *s;
  const host::Vessel* v = world.FindByName(e.vessel);
  return v ? v->class_name : std::string();
}

double Number(const host::Event& e, const char* key) {
  const auto* v = e.Find(key);
  const double* d = v ? std::get_if<double>(v) : nullptr;
  return d ? *d : 0;
}

std::string Text(const host::Event& e, const char* key) {
  const auto* v = e.Find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string();
}

// What a crash or a deletion's name leaves out, in words.
std::string DetailOf(const host::Event& e) {
  if (e.event == "crash") return HowItCrashed(CrashOf(e));
  const std::string by = Text(e, "by");
  return by.empty() || by == e.vessel ? std::string() : "by " + by;
}

// The next word of `text` from `at` on (spaces and tabs between words), empty at the end.
std::string_view NextWord(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const std::size_t begin = at;
  while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
  return text.substr(begin, at - begin);
}

// The integer at `field` of the saved line that starts with `key`; false if there is none.
// Read every 0.1 s of a flight, so it reads the text where it lies.
bool LineField(std::string_view block, std::string_view key, int field, int& value) {
  for (std::size_t start = 0; start < block.size();) {
    std::size_t end = block.find('\n', start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    start = end + 1;
    std::size_t at = 0;
    if (NextWord(line, at) != key) continue;
    std::string_view word;
    for (int i = 0; i <= field; ++i)
      if ((word = NextWord(line, at)).empty()) return false;
    long v = 0;
    auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (r.ec != std::errc()) return false;
    value = static_cast<int>(v);
    return true;
  }
  return false;
}

const std::string kNoEvent;

Moment MomentOf(const host::Event& e) { return {"", e.vessel, e.t, e.alt, e.airspeed, "", "", ""}; }

Moment MomentNow(host::World& world, const host::Vessel& v) { return MomentOf(world.MakeEvent("", &v)); }

// What the vessel and everything it carries feel from the air (its non-gravitational force over
// the whole stack's mass) while in flight; 0 on the ground, where contact forces are no entry load.
double FlightDeceleration(host::Vessel& v) {
  if (v.state.ground_contact || v.state.landed || v.Parent()) return 0;  // a carried vessel: its carrier has it
  return outputs::LoadAcceleration(v);
}

}  // namespace

MissionWatch::MissionWatch() {
  for (const Rule& r : kSequence) sequence_.push_back({&r, false, {}});
}

void MissionWatch::Stamp(Peak& peak, double value) const {
  peak.value = value;
  peak.when.vessel = stamp_.vessel;
  peak.when.t = stamp_.t;
  peak.when.alt = stamp_.alt;
  peak.when.speed = stamp_.airspeed;
}

void MissionWatch::Record(Pending& p, const Moment& m) {
  p.seen = true;
  p.moment = m;
  p.moment.what = p.rule->what;
  p.moment.kind = "sequence";
  if (p.rule->phase) p.moment.phase = p.rule->phase;
  ++seen_;
}

void MissionWatch::OnEvent(host::World& world, const host::Event& e) {
  if (e.event == "config") return;  // no moment of the sequence is one
  if (e.event == "crash" || e.event == "deleted") {
    extra_.push_back(MomentOf(e));
    extra_.back().what = e.event == "deleted"  ? e.vessel + " deleted"
                         : e.Find("discarded") ? std::string("impact (discarded)")
                                               : e.vessel + " crashed";
    extra_.back().kind = e.event;
    extra_.back().detail = DetailOf(e);
    ++seen_;
    return;
  }
  if (e.event == "outcome") {
    const auto* v = e.Find("verdict");
    const std::string* verdict = v ? std::get_if<std::string>(v) : nullptr;
    if (verdict && (*verdict == "met" || *verdict == "failed")) {
      extra_.push_back(MomentOf(e));
      extra_.back().what = "goal " + *verdict;
      extra_.back().kind = "goal";
      extra_.back().detail = Text(e, "text");
      ++seen_;
    }
    return;
  }
  // a vessel deleted while carried is not let go
  if (e.event == "detached")
    if (const auto* d = e.Find("deleted"))
      if (const auto* name = std::get_if<std::string>(d); name && *name == e.vessel) return;
  const std::string cls = ClassOf(world, e);
  if (e.event == "created" && cls == kCapsuleClass)
    if (const host::Vessel* v = world.FindByName(e.vessel)) capsules_.push_back(world.Handle(*v));
  if (e.event == "touchdown" && cls == kLanderClass && !lander_touchdown_) {
    lander_touchdown_ = true;
    lander_vspeed_ = Number(e, "vspeed");
    lander_hspeed_ = Number(e, "hspeed");
  }
  for (Pending& p : sequence_)
    if (!p.seen && p.rule->event && e.event == p.rule->event && cls == p.rule->vessel_class) {
      Record(p, MomentOf(e));
      break;
    }
}

void MissionWatch::AfterStep(host::World& world) {
  // saving a vessel costs microseconds, so state lines are read on a coarser grid than the steps
  const bool read_lines = line_clock_.Due(world.SimTime());
  // the capsule's loads every step: they peak for a moment only
  for (OBJHANDLE h : capsules_) {
    host::Vessel* v = world.Find(h);
    if (!v || !v->iface || v->state.landed) continue;  // on the ground: no entry load
    const double drag = v->iface->GetDrag();
    const double decel = FlightDeceleration(*v);
    const bool drag_peaks = drag > peak_drag_.value, decel_peaks = decel > peak_decel_.value;
    if (!drag_peaks && !decel_peaks) continue;
    // while the loads grow, a new peak every step: the moment is stamped once, without allocating
    world.StampEvent(stamp_, kNoEvent, v);
    if (drag_peaks) Stamp(peak_drag_, drag);
    if (decel_peaks) Stamp(peak_decel_, decel);
  }
  if (!read_lines) return;
  for (std::size_t i = 0; i < world.VesselCount(); ++i) {
    host::Vessel* v = world.VesselByIndex(i);
    // a vessel still carried by another has not begun a sequence of its own (the lander waits
    // for its release): it is not read until it flies free
    if (!v || !v->iface || v->Parent()) continue;
    bool saved = false;  // once per vessel, only while a state-line moment is ahead of it
    for (Pending& p : sequence_) {
      if (p.seen || p.rule->event || v->class_name != p.rule->vessel_class) continue;
      if (!saved) world.SaveModuleLines(*v, block_);
      saved = true;
      int value = 0;
      if (LineField(block_, p.rule->line_key, p.rule->field, value) && value == p.rule->value)
        Record(p, MomentNow(world, *v));
    }
  }
}

std::vector<Moment> MissionWatch::Timeline() const {
  std::vector<Moment> out;
  for (const Pending& p : sequence_)
    if (p.seen) out.push_back(p.moment);
  out.insert(out.end(), extra_.begin(), extra_.end());
  std::stable_sort(out.begin(), out.end(), [](const Moment& a, const Moment& b) { return a.t < b.t; });
  return out;
}

std::vector<std::string> MissionWatch::Missing() const {
  std::vector<std::string> out;
  for (const Pending& p : sequence_)
    if (!p.seen && p.rule->expected) out.push_back(p.rule->what);
  return out;
}

bool MissionWatch::LanderTouchdown(double& vspeed, double& hspeed) const {
  vspeed = lander_vspeed_;
  hspeed = lander_hspeed_;
  return lander_touchdown_;
}

}  // namespace flight
