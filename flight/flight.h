// The run loop: flies a loaded world until its end (a time, or every vessel at rest), playing
// a key script, and tells observers (flight_observer.h) what happens. What a run writes are
// observers of it, so a caller that needs fewer outputs (a campaign's worker) flies the same
// loop with fewer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "events.h"
#include "flight_observer.h"
#include "key_script.h"
#include "outcome.h"
#include "world.h"

namespace flight {

// A live session's clock and controls (`quarn live`): the loop calls it at every step boundary,
// before the step, on the loop's own thread. It may wait there (to keep real time, or while
// paused) and act on the world as a key script does.
class FlightPacer {
 public:
  virtual ~FlightPacer() = default;
  // Returns false to end the flight at this boundary.
  virtual bool AtBoundary(host::World& world) = 0;
};

struct FlightPlan {
  double dt = 0.01;      // s, step length
  double until = 900;    // s after the start: the end, or with at_rest the latest end
  bool at_rest = false;  // end once every vessel is at rest, crashed or deleted
  double sample = 0.1;   // s between samples
  const host::KeyScript* script = nullptr;
  std::string save_dir;  // where the script's saves land (see ScriptPlayer)
  FlightPacer* pacer = nullptr;
};

// Closed: the pacer ended it (a live session's Stop).
enum class FlightEnd { Time, Rest, Stopped, Closed };

struct FlightResult {
  double end_time = 0;  // s since the start
  FlightEnd end = FlightEnd::Time;
  int signal = 0;               // with Stopped: SIGINT or SIGTERM
  std::size_t script_left = 0;  // key-script commands not applied
  Outcome outcome;              // against the scenario's goal, at the end
};

// Seconds a flight that ends at rest goes on after the last touchdown or crash.
constexpr double kSettleTime = 5.0;
// Seconds after its crash a wreck that has not come to rest stops holding the flight up.
constexpr double kWreckTime = 30.0;

// A vessel the host judged crashed, and when.
struct Wreck {
  OBJHANDLE vessel;
  double t;  // s since the start
};

// Flies `world` (already loaded) as `plan` says. During the flight the world's event log
// keeps no history: the observers get every event, among them the `outcome` events of the
// scenario's goal (outcome.h), the last one at the end. Stops at the next step boundary once a
// stop signal has come (see interrupt.h), with an "interrupted" event. Throws HostError.
FlightResult Fly(host::World& world, const FlightPlan& plan, const std::vector<outputs::FlightObserver*>& observers);

// Whether every vessel is landed (the host's own verdict, read from its record) or gone; a
// wreck settles like any vessel, so that the saved world has it on the ground, but counts as
// at rest kWreckTime after its crash whatever it does. Vessels carried by another follow their
// carrier.
bool AllAtRest(host::World& world, const std::vector<Wreck>& wrecks);

}  // namespace flight
