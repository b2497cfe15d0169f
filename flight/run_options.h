// What one run flies, for how long, and where its results go.
#pragma once

#include <string>

namespace flight {

enum class ProgressMode { Auto, Bar, None };

struct RunOptions {
  std::string scenario;
  std::string keys;         // empty: the scenario's name with ".keys", if that file exists
  bool keys_beside = true;  // with `keys` empty, take that file (a live session does not)
  double until = 900;       // s of simulation time after the start: the end, or the latest
  bool until_rest = false;  // end once every vessel is at rest, crashed or deleted
  double dt = 0.01;         // s, step length
  double sample = 0.1;      // s between telemetry samples
  std::string out;          // empty: out/<scenario name>
  ProgressMode progress = ProgressMode::Auto;
  bool verbose = false;    // print configuration changes too
  std::string config_dir;  // holds vessels/<class>.cfg
  std::string module_dir;  // holds the module libraries
  bool summary = false;    // end with a summary of the flight (`fly`)
};

// The step lengths a run accepts, s.
constexpr double kMaxStep = 10.0;
// The latest end of a run that ends at rest, unless --limit says otherwise: s after the start.
constexpr double kDefaultLimit = 3600.0;

}  // namespace flight
