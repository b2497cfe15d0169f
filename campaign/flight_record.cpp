#include "flight_record.h"

#include <algorithm>
#include <cmath>

#include "flight.h"
#include "key_script.h"
#include "kinematics.h"
#include "math3.h"
#include "scenario.h"
#include "surface.h"
#include "world.h"

namespace campaign {

namespace {

constexpr const char* kCapsuleClass = flight::MissionWatch::kCapsuleClass;

double Tilt(const host::Vessel& v) {
  const VECTOR3 up = host::Col(host::HorizonFrame(v), 1);
  const double c = dotp(host::Col(v.state.kin.R, 1), up);
  return std::acos(c > 1 ? 1 : c < -1 ? -1 : c);
}

// What neither the mission watch nor the outcome follows: the release point, and the goal's
// vessel as it first touched down.
class CampaignWatch : public outputs::FlightObserver {
 public:
  explicit CampaignWatch(FlightRecord& rec) : rec_(rec) {}

  void OnEvent(host::World& world, const host::Event& e) override {
    if (e.event != "created" && e.event != "touchdown") return;
    host::Vessel* v = world.FindByName(e.vessel);
    if (!v) return;
    if (e.event == "created" && v->class_name == kCapsuleClass && v->state.kin.ref) {
      double heading = 0;
      host::SurfaceCoordinates(*v, rec_.release_longitude, rec_.release_latitude, heading);
    }
    if (e.event == "touchdown" && !touched_down_ && v->name == world.MissionGoal().landed) {
      touched_down_ = true;
      rec_.touchdown_tilt = Tilt(*v);
      rec_.touchdown_propellant = v->PropellantMass();
    }
  }

 private:
  FlightRecord& rec_;
  bool touched_down_ = false;
};

VesselEnd EndOf(host::Vessel& v) {
  VesselEnd e;
  e.name = v.name;
  e.class_name = v.class_name;
  e.landed = v.state.landed;
  e.crashed = v.state.crashed;
  e.attached = v.Parent() != nullptr;
  double heading = 0;
  if (v.state.kin.ref) host::SurfaceCoordinates(v, e.longitude, e.latitude, heading);
  e.propellant = v.PropellantMass();
  for (const auto& p : v.config.propellants) e.propellant_max += p->max_mass;
  e.position = host::GlobalPos(v);
  return e;
}

}  // namespace

FlightRecord FlyOne(const std::string& scenario_text, const std::string& keys_text, const FlightSetup& setup) {
  const host::Scenario scenario = host::ParseScenario(scenario_text, "run.scn");
  host::KeyScript script = host::ParseKeyScript(keys_text, "run.keys");
  script.commands.erase(std::remove_if(script.commands.begin(), script.commands.end(),
                                       [](const host::KeyCommand& c) { return c.kind == host::KeyCommand::Save; }),
                        script.commands.end());
  host::World world({setup.config_dir, setup.module_dir, scenario.mjd});
  world.LoadScenario(scenario);

  FlightRecord rec;
  flight::MissionWatch watch;
  CampaignWatch own(rec);
  flight::FlightPlan plan;
  plan.dt = setup.dt;
  plan.until = setup.until;
  plan.at_rest = true;
  plan.sample = setup.until;  // nothing here samples
  plan.script = &script;
  const flight::FlightResult flown = flight::Fly(world, plan, {&watch, &own});

  rec.end_time = flown.end_time;
  rec.at_rest = flown.end == flight::FlightEnd::Rest;
  rec.outcome = flown.outcome;
  rec.moments = watch.Timeline();
  rec.peak_drag = watch.PeakDrag();
  rec.peak_deceleration = watch.PeakDeceleration();
  for (host::Vessel* v : world.Vessels()) rec.ends.push_back(EndOf(*v));
  return rec;
}

}  // namespace campaign
