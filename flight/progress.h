// Progress of a run on standard error.
#pragma once

#include <chrono>

#include "flight_observer.h"
#include "run_options.h"

namespace flight {

class Progress : public outputs::FlightObserver {
 public:
  // Auto shows a bar only when standard error is a terminal. A run that ends at rest shows its
  // time against `total`, its latest end.
  Progress(ProgressMode mode, double total, bool until_rest = false);
  ~Progress() override;
  void AfterStep(host::World& world) override { Update(world.SimTime()); }
  // Redraws the bar for simulation time t, at most a few times a second.
  void Update(double t);
  // Takes the bar off its line so that other output can be written there.
  void Clear();
  // Draws the final state and ends the line.
  void Finish(double t);

 private:
  void Draw(double t);

  bool enabled_ = false;
  bool shown_ = false;
  double total_ = 0;
  bool until_rest_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace flight
