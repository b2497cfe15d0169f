// The world's side of `quarn live`: it keeps the flight at real time times the warp (or lets it
// run as fast as it goes), applies the driving page's commands at step boundaries, publishes the
// world for the pages a few dozen times a second, and records what the person did as a key
// script that flies the session again.
//
// Everything here runs on the flight's own thread, the one that steps the world and calls the
// modules; the pages reach it only through the hub.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flight.h"
#include "key_script.h"
#include "live_hub.h"
#include "mission_watch.h"
#include "replay_recorder.h"

namespace live {

struct LiveSettings {
  std::string scenario;       // its name, for the page
  std::string out_dir;        // saves land here
  double dt = 0.01;           // s, the run's step
  double warp = 1;            // simulated seconds per wall-clock second; 0: as fast as it goes
  bool start_button = false;  // the world waits for a page's Start, not only for the first page
  double until = 0;           // s: the session's last boundary, always shown; 0: none
};

// Warp factors a page may ask for (0, as fast as it goes, aside).
constexpr double kMinWarp = 0.1, kMaxWarp = 100;

class LiveSession : public flight::FlightPacer, public outputs::FlightObserver {
 public:
  using Clock = std::chrono::steady_clock;
  // The commands a session records for live.keys at most (a press is two: the key and its hold),
  // 24 bytes each; past them it takes no more keys, focus, throttles or saves rather than write a
  // script that would not fly it again.
  static constexpr std::size_t kMaxRecorded = 100000;

  // `watch` names the flight's moments (it observes the same flight); the pages are sent them.
  LiveSession(LiveHub& hub, LiveSettings settings, const flight::MissionWatch* watch = nullptr);

  // Waits until the first page opens, then keeps the pace; publishes; applies commands.
  bool AtBoundary(host::World& world) override;
  void OnEvent(host::World& world, const host::Event& e) override;

  // The session as a key script: the commands of `script` applied by `end` and the person's, in
  // the order they were applied, so that `quarn run SCENARIO --keys live.keys --until END` flies
  // it again step for step.
  std::string KeyScriptText(const host::KeyScript& script, double end) const;

  // The last message to the pages: how it ended and where the outputs are.
  void PublishEnd(const std::string& how, double end_time, bool written);

 private:
  struct Held {
    int code;
    std::string name;
    double since;        // s, simulation time of the press
    std::size_t record;  // its hold among the recorded commands
  };

  void Apply(host::World& world, const LiveCommand& c);
  void Press(host::World& world, const LiveCommand& c);
  void Lift(host::World& world, int code);
  void Record(const host::KeyCommand& c, host::World& world);
  void Anchor(double sim, Clock::time_point wall);
  void Publish(host::World& world, Clock::time_point now);
  void PublishEvents();
  std::string StateJson(host::World& world, Clock::time_point now);

  LiveHub& hub_;
  LiveSettings settings_;
  const flight::MissionWatch* watch_;
  std::size_t moments_sent_ = 0;  // the watch's moments the pages have
  bool start_asked_ = false;      // a page pressed Start
  bool started_ = false, paused_ = false, stop_ = false;
  int steps_ = 0;  // single steps asked for while paused
  double warp_;
  double anchor_sim_ = 0;
  Clock::time_point anchor_wall_{};
  const Clock::time_point wall_start_ = Clock::now();
  double lag_ = 0;     // s, how late the last step began against the clock
  double answer_ = 0;  // s from the last command's arrival to its application
  int slips_ = 0;      // times the world fell so far behind that the clock was set anew
  Clock::time_point next_publish_{};
  std::deque<std::pair<Clock::time_point, double>> pace_;  // wall, simulated time at publications

  std::vector<Held> held_;
  int held_page_ = 0;
  // A recorded command, small: what live.keys writes of it.
  struct Recorded {
    double t;       // s
    double value;   // Hold: its duration, s; Throttle: the level
    unsigned name;  // Key, Hold: the keys as written; Focus, Throttle: the vessel; Save: the file
    host::KeyCommand::Kind kind;
  };
  std::vector<Recorded> record_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, unsigned> name_index_;

  outputs::ReplayRecorder frames_;  // only takes frames: the run's own recorder keeps them
  outputs::ReplayFrame frame_;
  bool world_sent_ = false;
  std::size_t geometries_sent_ = 0;
  std::string events_;  // JSON of the events since the last publication, comma-separated
  std::string text_;    // reused for the messages
};

}  // namespace live
