/*
 * Judges a run against its goal and puts the result in words. OutcomeWatch copies what host events
 * say about the goal's vessel into one GoalRecord. Current derives the verdict from that record
 * and the vessel's present state. Judge words the verdict, and Tell emits it as an `outcome`
 * event. AfterStep tells each change of verdict during the flight, and Finish judges once more at
 * the end and tells that unless the same decided verdict was already told. The free functions turn
 * a crash event's fields into a CrashRecord and put crashes, deletions and end states into words.
 */
#include "outcome.h"

#include "dynamics.h"
#include "format.h"
#include "kinematics.h"

namespace flight {

namespace {

using outputs::Format;

// Vessels the line of a run without a goal names before it counts the rest.
constexpr int kNamedVessels = 8;

// Null when the key is absent or holds no string, so callers can tell a missing value from an
// empty one.
const std::string* Text(const host::Event& e, const char* key) {
  const auto* v = e.Find(key);
  return v ? std::get_if<std::string>(v) : nullptr;
}

// A missing key, or one that holds no double, reads as 0.
double Number(const host::Event& e, const char* key) {
  const auto* v = e.Find(key);
  const double* d = v ? std::get_if<double>(v) : nullptr;
  return d ? *d : 0;
}

// "12.31 m/s down, limit 4.3", across, or both, as the crash passed them.
std::string ImpactWords(const host::CrashRecord& c) {
  // Any answer other than "both" or "across" is worded as the downward limit. Example: "across",
  // across 2.5, limit 2 gives "2.50 m/s across, limit 2".
  const std::string passed = host::LimitsPassed(c);
  const std::string down = Format("%.2f m/s down", c.speed), across = Format("%.2f m/s across", c.across);
  if (passed == "both")
    return Format("%s (limit %g) and %s (limit %g)", down.c_str(), c.limit, across.c_str(), c.across_limit);
  return passed == "across" ? Format("%s, limit %g", across.c_str(), c.across_limit)
                            : Format("%s, limit %g", down.c_str(), c.limit);
}

std::string CrashWords(const GoalRecord& r) {
  const bool tipped = r.crash.cause == host::CrashCause::kTipped;
  const std::string how = HowItCrashed(r.crash);
  // A crash while carried is worded through the carrier: "crashed on board X, which met the ground
  // at ...".
  if (!r.crashed_on.empty()) return "crashed on board " + r.crashed_on + ", which " + how;
  return tipped ? "crashed: it " + how : "crashed at " + ImpactWords(r.crash);
}

std::string DeletedWords(const GoalRecord& r) {
  std::string out = "deleted";
  if (!r.deleted_by.empty()) out += " by " + r.deleted_by;
  // Example: deleted by A while A carried it, at t 12.5 s and 300 m: "deleted by A, which carried
  // it, at t = 12.50 s, 300 m up".
  if (!r.deleted_on.empty())
    out += r.deleted_on == r.deleted_by ? ", which carried it," : " on board " + r.deleted_on + ",";
  out += Format(" at t = %.2f s", r.deleted_t);
  // A negative altitude means the vessel was not near a body, so no altitude is given.
  if (r.deleted_alt >= 0) out += Format(", %.0f m up", r.deleted_alt);
  return out;
}

// Where the goal's vessel is while its goal is open.
std::string OpenWords(const std::string& name, const GoalRecord& r, host::Vessel* v) {
  // `existed` tells a vessel that is gone from one that has not been created yet.
  if (!v) return "no vessel " + name + (r.existed ? " any more" : " yet");
  // Without a reference body the altitude reads as 0.
  const double alt = v->state.kin.ref ? host::Altitude(*v) : 0;
  if (host::Vessel* carrier = v->Parent())
    return Format("%s on board %s, %.0f m up", name.c_str(), carrier->name.c_str(), alt);
  if (!v->state.ground_contact) return Format("%s in flight, %.0f m up", name.c_str(), alt);
  std::string out = name + " on the ground, not yet at rest";
  // vspeed is positive up, so a descent of -3.2 is shown as 3.20.
  if (r.touched_down) out += Format(" (touched down at %.2f m/s)", -r.touchdown_vspeed);
  return out;
}

// What became of every vessel, for a run that states no goal.
std::string WhatHappened(host::World& world) {
  const host::Goal& goal = world.MissionGoal();
  std::string out;
  int named = 0, more = 0;
  // Vessels without an interface are skipped and not counted. Example: ten vessels with one give
  // eight names, then ", and 2 more".
  for (host::Vessel* v : world.Vessels()) {
    if (!v->iface) continue;
    if (named == kNamedVessels) {
      ++more;
      continue;
    }
    // The first entry starts with ": " so the list follows "No goal stated".
    out += std::string(named++ ? ", " : ": ") + v->name + " " + EndState(*v, goal);
  }
  if (more) out += Format(", and %d more", more);
  return out;
}

}  // namespace

host::CrashRecord CrashOf(const host::Event& e) {
  host::CrashRecord c;
  const std::string* cause = Text(e, "cause");
  // A missing cause gives kNone. Any text other than "tipped" counts as an impact.
  c.cause = !cause               ? host::CrashCause::kNone
            : *cause == "tipped" ? host::CrashCause::kTipped
                                 : host::CrashCause::kImpact;
  c.speed = Number(e, "speed");
  c.limit = Number(e, "limit");
  c.across = Number(e, "across");
  c.across_limit = Number(e, "across_limit");
  c.tilt = Number(e, "tilt");
  return c;
}

std::string HowItCrashed(const host::CrashRecord& c) {
  return c.cause == host::CrashCause::kTipped ? Format("came to rest tipped %.1f degrees over", c.tilt)
                                              : "met the ground at " + ImpactWords(c);
}

// kNone breaks out of the switch, so it returns "none", and so does any value outside the enum.
const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::kOpen:
      return "open";
    case Verdict::kMet:
      return "met";
    case Verdict::kFailed:
      return "failed";
    case Verdict::kNone:
      break;
  }
  return "none";
}

std::string GoalText(const host::Goal& goal) { return goal.Stated() ? goal.landed + " landed" : std::string(); }

const char* EndState(host::Vessel& v, const host::Goal& goal) {
  // A crash is checked first, so a wreck still carried reads "crashed" and not "on board".
  if (v.state.crashed) return goal.Discarded(v.name) ? "discarded" : "crashed";
  if (v.Parent()) return "on board";
  return v.state.landed ? "landed" : "in flight";
}

void AppendOutcomeJson(std::string& out, const Outcome& o) {
  out += "{\"t\":";
  host::AppendJsonNumber(out, o.t);
  out += ",\"verdict\":";
  host::AppendJsonString(out, VerdictName(o.verdict));
  out += ",\"vessel\":";
  host::AppendJsonString(out, o.vessel);
  out += ",\"text\":";
  host::AppendJsonString(out, o.text);
  out += '}';
}

// vessel_ is null until the goal's vessel is created, and again after it is deleted.
host::Vessel* OutcomeWatch::GoalVessel(host::World& world) const { return vessel_ ? world.Find(vessel_) : nullptr; }

void OutcomeWatch::OnEvent(host::World& world, const host::Event& e) {
  const std::string& goal = world.MissionGoal().landed;
  // Ignoring `outcome` events keeps this watch from reacting to the events that Tell emits under
  // the goal's name.
  if (goal.empty() || e.vessel != goal || e.event == "config" || e.event == "outcome") return;
  GoalRecord& r = record_;
  host::Vessel* v = world.FindByName(goal);
  if (e.event == "created" && v) {
    r.existed = true;
    vessel_ = world.Handle(*v);
    r.limit = host::ImpactLimit(*v);
    r.across_limit = host::HorizontalImpactLimit(*v);
  } else if (e.event == "attached") {
    r.carried = true;
  } else if (e.event == "detached") {
    // a link that ends because this vessel is deleted lets nothing go
    const std::string* deleted = Text(e, "deleted");
    const std::string* parent = Text(e, "parent");
    if (deleted && *deleted == goal)
      r.deleted_on = parent ? *parent : std::string();
    else
      r.released = true;
  } else if (e.event == "touchdown" && !r.touched_down) {
    r.touched_down = true;
    r.touchdown_t = e.t;
    r.touchdown_vspeed = Number(e, "vspeed");
    r.touchdown_hspeed = Number(e, "hspeed");
  } else if (e.event == "crash" && !r.crashed) {
    r.crashed = true;
    r.crash = CrashOf(e);
    host::Vessel* carrier = v ? v->Parent() : nullptr;
    if (carrier) r.crashed_on = carrier->name;
  } else if (e.event == "deleted") {
    r.deleted = true;
    const std::string* by = Text(e, "by");
    r.deleted_by = by ? *by : std::string();
    r.deleted_t = e.t;
    // -1 marks "not near a body" for DeletedWords.
    r.deleted_alt = e.near_body ? e.alt : -1;
    vessel_ = nullptr;
  }
}

Verdict OutcomeWatch::Current(host::World& world) const {
  if (!world.MissionGoal().Stated()) return Verdict::kNone;
  // The record's crash and deletion flags are never reset, so a failure is final. A met goal is
  // recomputed every time and can fall back to open.
  if (record_.crashed || record_.deleted) return Verdict::kFailed;
  host::Vessel* v = GoalVessel(world);
  return v && v->state.landed && !v->state.crashed && !v->Parent() ? Verdict::kMet : Verdict::kOpen;
}

Outcome OutcomeWatch::Judge(host::World& world, bool at_end) const {
  const host::Goal& goal = world.MissionGoal();
  Outcome o;
  o.verdict = Current(world);
  o.t = world.SimTime();
  o.vessel = goal.landed;
  o.record = record_;
  const GoalRecord& r = record_;
  switch (o.verdict) {
    case Verdict::kNone:
      o.text = "No goal stated" + (at_end ? WhatHappened(world) : std::string());
      break;
    case Verdict::kMet:
      o.text = "Goal met: " + goal.landed;
      // vspeed is negated so that the speed down shows as positive.
      o.text += r.touched_down ? Format(" landed at %.2f m/s, limit %g (%.2f m/s across, limit %g)",
                                        -r.touchdown_vspeed, r.limit, r.touchdown_hspeed, r.across_limit)
                               : " at rest on the ground, with no touchdown in this run";
      break;
    case Verdict::kFailed:
      o.text = "Goal failed: " + goal.landed + " " + (r.crashed ? CrashWords(r) : DeletedWords(r));
      break;
    case Verdict::kOpen:
      o.text =
          (at_end ? Format("Goal not met by the end of the run (t = %.2f s): ", o.t) : std::string("Goal open: ")) +
          OpenWords(goal.landed, r, GoalVessel(world));
      break;
  }
  return o;
}

void OutcomeWatch::Tell(host::World& world, const Outcome& o) {
  // The goal's vessel may already be gone and the handle null. The name is then set by hand, so
  // the event still names the goal.
  host::Event e = world.MakeEvent("outcome", GoalVessel(world));
  e.vessel = o.vessel;
  e.Add("verdict", std::string(VerdictName(o.verdict))).Add("text", o.text);
  told_ = true;
  told_verdict_ = o.verdict;
  world.Events().Emit(std::move(e));
}

void OutcomeWatch::AfterStep(host::World& world) {
  const Verdict now = Current(world);
  // told_verdict_ starts as kOpen, so an open goal is not told during the flight until the verdict
  // has first changed.
  if (now != Verdict::kNone && now != told_verdict_) Tell(world, Judge(world, false));
}

Outcome OutcomeWatch::Finish(host::World& world) {
  const Outcome o = Judge(world, true);
  const bool decided = o.verdict == Verdict::kMet || o.verdict == Verdict::kFailed;
  // Example: "met" told during the flight and still met at the end is not told again. An open
  // verdict at the end is always told, with its end-of-run wording.
  if (!told_ || !decided || o.verdict != told_verdict_) Tell(world, o);
  return o;
}

}  // namespace flight
