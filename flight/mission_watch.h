// What `quarn fly` follows through the reference mission: the moments of the entry and
// landing sequence, the capsule's peak loads, and where every vessel ends up.
//
// Most moments are host events (a vessel created, detached, touching down). The parachute, the
// powered descent and the capsule's break-up are not: they are read from the modules' saved
// state lines ("CHT", "DSC"), the same state a saved scenario keeps, every 0.1 s of simulation
// time while a vessel still has such a moment ahead: those moments are seen up to 0.1 s late.
#pragma once

#include <string>
#include <vector>

#include "events.h"
#include "flight_observer.h"
#include "moment.h"
#include "sample_clock.h"
#include "world.h"

namespace flight {

// One moment of the flight, as a person reads it in the summary and on the pages.
using Moment = outputs::Moment;

// The largest value of a load and when it happened.
struct Peak {
  double value = 0;
  Moment when;
};

class MissionWatch : public outputs::FlightObserver {
 public:
  // Classes of the mission's vessels.
  static constexpr const char* kCapsuleClass = "QUARN/quarn_edl_capsule";
  static constexpr const char* kLanderClass = "QUARN/quarn_vlqn";
  static constexpr const char* kHeatShieldClass = "QUARN/quarn_htshld";

  static constexpr double kLineInterval = 0.1;  // s between readings of the state lines

  MissionWatch();

  void OnEvent(host::World& world, const host::Event& e) override;
  void AfterStep(host::World& world) override;

  // The moments seen so far, in time order (the sequence's order for equal times).
  std::vector<Moment> Timeline() const;
  // How many moments have been seen so far: it grows with each.
  std::size_t Seen() const { return seen_; }
  // The moments of the sequence that have not happened (a break-up is no such moment).
  std::vector<std::string> Missing() const;
  const Peak& PeakDrag() const { return peak_drag_; }           // N
  const Peak& PeakDeceleration() const { return peak_decel_; }  // m/s^2, in flight
  // The lander's first touchdown, vspeed and hspeed in m/s; false if it never touched down.
  bool LanderTouchdown(double& vspeed, double& hspeed) const;

  struct Rule;  // one moment of the sequence and how it is recognised

 private:
  struct Pending {
    const Rule* rule;
    bool seen = false;
    Moment moment;
  };

  void Record(Pending& p, const Moment& m);
  // A new peak at the moment in stamp_.
  void Stamp(Peak& peak, double value) const;

  std::vector<Pending> sequence_;
  std::vector<Moment> extra_;                       // crashes, deletions and the goal's verdicts
  std::vector<OBJHANDLE> capsules_;                 // vessels of the capsule's class, whose loads are followed
  std::string block_;                               // a vessel's module lines, as read last
  outputs::SampleClock line_clock_{kLineInterval};  // when the state lines are read next
  Peak peak_drag_, peak_decel_;
  host::Event stamp_;  // the moment of the latest peak, its storage reused
  std::size_t seen_ = 0;
  bool lander_touchdown_ = false;
  double lander_vspeed_ = 0, lander_hspeed_ = 0;
};

}  // namespace flight
