// One flight of a campaign, through a narrow door: scenario and key-script text in, what the
// campaign needs to judge it out. Flown by the run loop `quarn run` uses (flight/flight.h), to
// rest, with only the observers the campaign reads; nothing is written to disk.
#pragma once

#include <string>
#include <vector>

#include "mission_watch.h"
#include "outcome.h"

namespace campaign {

struct FlightSetup {
  std::string config_dir, module_dir;  // class files and module libraries
  double until = 900;                  // s of simulation time at most (the run ends at rest before)
  double dt = 0.01;                    // s, the step
};

// Where a vessel was at the end of the flight.
struct VesselEnd {
  std::string name, class_name;
  bool landed = false;   // at rest on the ground (a wreck too, once it lies still)
  bool crashed = false;  // the host judged it crashed
  bool attached = false;
  double longitude = 0, latitude = 0;         // rad
  double propellant = 0, propellant_max = 0;  // kg
  VECTOR3 position{0, 0, 0};                  // m, global
};

struct FlightRecord {
  double end_time = 0;                  // s
  bool at_rest = false;                 // ended because every vessel was at rest, crashed or gone
  flight::Outcome outcome;              // against the scenario's goal, with its vessel's story
  std::vector<flight::Moment> moments;  // the sequence as seen (mission_watch's names)
  flight::Peak peak_drag, peak_deceleration;
  // The goal's vessel (the lander) as it first touched down.
  double touchdown_tilt = 0;        // rad between its +y and the vertical
  double touchdown_propellant = 0;  // kg in its tanks
  std::vector<VesselEnd> ends;
  // The release point (the capsule's creation): where its ground track starts.
  double release_longitude = 0, release_latitude = 0;  // rad
};

// Flies a scenario with its key script until every vessel is at rest, crashed or deleted (as
// `quarn run --until rest` ends), or until setup.until. The key script's saves are skipped: a
// campaign's run writes nothing. Throws HostError for a scenario, script or class it cannot use.
FlightRecord FlyOne(const std::string& scenario_text, const std::string& keys_text, const FlightSetup& setup);

// Flies a scenario as FlyOne does, and writes its 3-D replay (replay.html, titled `title`) to
// `path`: the page `quarn run` of the same scenario and keys writes. Throws HostError.
void FlyReplay(const std::string& scenario_text, const std::string& keys_text, const FlightSetup& setup,
               const std::string& title, const std::string& path);

}  // namespace campaign
