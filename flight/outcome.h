// A run's outcome against its scenario's goal (host/core/goal.h), judged and worded here alone.
// The run loop follows it (Fly, flight.h) and tells it as `outcome` events: when the verdict
// changes during the flight, and once at the end unless the last one already said it. The
// printed summary, report.html and replay.html, the live page and a campaign's outcome classes
// all read what this judges.
#pragma once

#include <string>

#include "events.h"
#include "flight_observer.h"
#include "goal.h"
#include "world.h"

namespace flight {

enum class Verdict {
  kNone,    // the scenario states no goal
  kOpen,    // not decided (at the end: not decided by then)
  kMet,     // the goal's vessel at rest on the ground, within its limits, carried by nothing
  kFailed,  // it can no longer be met: the vessel crashed or is gone
};
const char* VerdictName(Verdict v);  // "none", "open", "met", "failed"

// What happened to the goal's vessel, as the world recorded it.
struct GoalRecord {
  bool existed = false;                               // it was in the world at some moment
  bool carried = false;                               // attached to another vessel at some moment
  bool released = false;                              // let go by its carrier (or its carrier went) afterwards
  double limit = 0, across_limit = 0;                 // m/s, the touchdown its class takes, down and across
  bool touched_down = false;                          // its first touchdown in flight
  double touchdown_t = 0;                             // s
  double touchdown_vspeed = 0, touchdown_hspeed = 0;  // m/s, vspeed positive up
  bool crashed = false;
  host::CrashRecord crash;
  std::string crashed_on;  // the vessel carrying it when it crashed; empty: none
  bool deleted = false;
  std::string deleted_by, deleted_on;  // who deleted it; the vessel carrying it then, if any
  double deleted_t = 0;                // s
  double deleted_alt = -1;             // m above the ground; negative: not near a body
};

struct Outcome {
  Verdict verdict = Verdict::kNone;
  double t = 0;        // s, when it was judged
  std::string vessel;  // the goal's vessel; empty without a goal
  std::string text;    // the one line a person reads
  GoalRecord record;
};

// What the goal asks, "Velquin landed"; empty without one.
std::string GoalText(const host::Goal& goal);

// How a vessel stands now, one word for a table: "landed", "crashed", "discarded" (a wreck
// the scenario throws away), "on board" (carried by another) or "in flight".
const char* EndState(host::Vessel& v, const host::Goal& goal);

// A crash event's record, as the host told it.
host::CrashRecord CrashOf(const host::Event& e);
// A crash in words: "met the ground at 12.31 m/s down, limit 4.3", or "came to rest tipped 63.0
// degrees over".
std::string HowItCrashed(const host::CrashRecord& c);

// The outcome as one JSON object {"t", "verdict", "vessel", "text"}, appended.
void AppendOutcomeJson(std::string& out, const Outcome& o);

class OutcomeWatch : public outputs::FlightObserver {
 public:
  void OnEvent(host::World& world, const host::Event& e) override;
  // Tells an `outcome` event when the verdict has changed.
  void AfterStep(host::World& world) override;

  // The outcome now; `at_end`: the run is over, so a verdict still open says so.
  Outcome Judge(host::World& world, bool at_end) const;
  // The run's outcome at its end, told unless the last `outcome` event told that verdict.
  Outcome Finish(host::World& world);

 private:
  host::Vessel* GoalVessel(host::World& world) const;
  Verdict Current(host::World& world) const;
  void Tell(host::World& world, const Outcome& o);

  GoalRecord record_;
  OBJHANDLE vessel_ = nullptr;             // the goal's vessel while it exists
  bool told_ = false;                      // an `outcome` event has been told ...
  Verdict told_verdict_ = Verdict::kOpen;  // ... with this verdict
};

}  // namespace flight
