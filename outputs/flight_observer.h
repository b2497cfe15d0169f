// What a flight tells those who watch it: every event, each sample time, every step. The run
// loop (Fly, flight/flight.h) calls it. It lives with the files a run writes, whose recorders
// are such observers, so that they need nothing of the loop.
#pragma once

#include "events.h"
#include "world.h"

namespace outputs {

class FlightObserver {
 public:
  virtual ~FlightObserver() = default;
  // Every event of the world, in order; those the load made come first. The event is only
  // lent: copy what is kept.
  virtual void OnEvent(host::World& /*world*/, const host::Event& /*e*/) {}
  // At the start and at the first step boundary at or after each sample time.
  virtual void OnSample(host::World& /*world*/) {}
  // After every step.
  virtual void AfterStep(host::World& /*world*/) {}
};

}  // namespace outputs
