// The flight a campaign disperses: its scenario and key script, the nominal value of every
// quantity, and each run as a plain scenario and key script with its drawn values in place.
#pragma once

#include <array>
#include <string>

#include "dispersions.h"
#include "key_script.h"
#include "scenario.h"

namespace campaign {

using Values = std::array<double, kQuantityCount>;

// The entry interface the entry state is measured at, m above Mars's mean radius.
constexpr double kEntryInterface = 125000;

struct Mission {
  std::string scenario_path, scenario_text;
  std::string keys_path, keys_text;  // empty path: no key script
  host::Scenario scenario;
  host::KeyScript keys;
  int entry_vessel = -1;  // the scenario's first vessel in flight around Mars; -1: none
  host::StandardLines entry_state;
  int release_key = -1;  // index of the first `key J` command; -1: none
  double mars_gm = 0, mars_radius = 0;
  Values nominal{};  // NaN where the scenario has no such quantity
};

// Reads the scenario and its key script (keys_path empty: the .keys file beside the scenario,
// if any). Throws HostError: 66 for a missing file, 65 for one that cannot be used.
Mission LoadMission(const std::string& scenario_path, const std::string& keys_path = "");

// Throws HostError (65) when the dispersions vary a quantity the mission does not have.
void CheckApplicable(const Mission& m, const Dispersions& d);

struct RunInputs {
  std::string scenario, keys;
};

// The mission with the values in place: each quantity at its nominal value leaves the
// scenario as it was. Throws HostError (65) for an entry state no conic reaches.
RunInputs MakeRun(const Mission& m, const Values& values);

// "run-0153": the name a run's files in failures/ share (its .scn, .keys and .replay.html).
std::string RunName(long index);

}  // namespace campaign
