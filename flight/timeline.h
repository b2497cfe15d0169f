// Events as lines a person reads: the timeline printed during a run and the flight summary.
#pragma once

#include <string>

#include "events.h"
#include "flight_observer.h"
#include "progress.h"

namespace flight {

// Column titles matching FormatEventRow.
std::string EventRowHeader();

// One event: time, event, vessel, altitude and airspeed ("-" away from a body), then its own
// fields as key=value.
std::string FormatEventRow(const host::Event& e);

// The timeline on standard output: every event but configuration changes, unless verbose.
class ConsoleTimeline : public outputs::FlightObserver {
 public:
  ConsoleTimeline(bool verbose, Progress* progress) : verbose_(verbose), progress_(progress) {}
  void OnEvent(host::World& world, const host::Event& e) override;

 private:
  bool verbose_;
  Progress* progress_;
};

}  // namespace flight
