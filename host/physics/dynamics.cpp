#include "dynamics.h"

#include <algorithm>
#include <cmath>

#include "aerodynamics.h"
#include "body.h"
#include "contact.h"
#include "gravity.h"
#include "hull.h"
#include "integrator.h"
#include "kinematics.h"
#include "math3.h"
#include "navmodes.h"
#include "rigid_state.h"
#include "world.h"

namespace host {

namespace {

// Time in the air after which the next ground contact counts as a touchdown, s.
constexpr double kRearmTime = 1.0;

// Crash causes, as the events name them.
enum class Crash { kNone, kImpact, kTipped };
const char* CauseName(Crash c) { return c == Crash::kImpact ? "impact" : "tipped"; }

struct Impact {
  bool contact = false;           // pressing on the ground at the end of the step
  int points = 0;                 // points pressing on it
  bool body = false;              // a body corner among them
  double t_hit = 0;               // s into the step of the first contact
  double vspeed = 0, hspeed = 0;  // at the moment of contact, m/s
  double alt = 0;                 // altitude of the root's origin then, m
  // a crash in this step: its cause, the speed a part met the ground at and the limit it broke
  // (impact), or the angle of the base from level (tipped)
  Crash crash = Crash::kNone;
  double arrival = 0, limit = 0, tilt = 0;
};

// The local vertical at a position, unit.
VECTOR3 UpAt(const VECTOR3& r) { return length(r) > 0 ? unit(r) : VECTOR3{0, 1, 0}; }

// Vertical (positive up) and horizontal speed over the ground at state s.
void GroundSpeeds(const Body& b, const RigidState& s, double& vspeed, double& hspeed) {
  VECTOR3 rel = s.v - b.SurfaceVelocity(s.r);
  VECTOR3 up = UpAt(s.r);
  vspeed = dotp(rel, up);
  hspeed = length(rel - up * vspeed);
}

// A vessel that hit too fast stops where it met the ground: lifted out of it, moving and
// turning with it.
void StopOnSurface(const Body& b, double depth, RigidState& s) {
  s.r += UpAt(s.r) * depth;
  s.v = b.SurfaceVelocity(s.r);
  s.w = TMul(s.R, b.pole * b.AngularRate());
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const RigidState& s) {
  return Finite(s.r) && Finite(s.v) && Finite(s.w) && Finite(Col(s.R, 0)) && Finite(Col(s.R, 1)) && Finite(Col(s.R, 2));
}

double ImpactLimit(const Vessel& v) {
  return v.config.max_impact_speed > 0 ? v.config.max_impact_speed : kDefaultImpactSpeed;
}

// Moves the composite by dt: free flight up to the first ground contact, the contact solve
// from there on; and judges the contact as it happened.
Impact Move(World& world, const Composite& c, const ForceSum& sum, const MATRIX3& damping, double mass, RigidState& s,
            double dt) {
  const std::vector<Body>& bodies = world.Bodies();
  const Body& body = *c.root->state.kin.ref;
  const double accel = length(sum.gravity) + length(sum.force) / mass;
  Impact impact;
  ContactSet contacts;
  GatherContacts(c, body, s, accel, dt, contacts);
  double t_hit = TimeToContact(contacts, s, length(sum.gravity), dt);
  if (t_hit >= dt) {
    FreeFlight(bodies, body, mass, c.inertia, damping, sum, sum.gravity, s, dt);
    return impact;
  }
  if (t_hit > 0) {
    FreeFlight(bodies, body, mass, c.inertia, damping, sum, sum.gravity, s, t_hit);
    GatherContacts(c, body, s, accel, dt - t_hit, contacts);
  }
  impact.t_hit = t_hit;
  GroundSpeeds(body, s, impact.vspeed, impact.hspeed);
  impact.alt = length(s.r - Mul(s.R, c.cg)) - body.radius;
  ContactLoads loads;
  loads.mass = mass;
  loads.inertia = c.inertia;
  loads.force = Mul(s.R, sum.force) + GravityAt(bodies, body, s.r) * mass;
  loads.torque = sum.torque;
  loads.damping = damping;
  const RigidState met = s;
  ContactOutcome out = ContactStep(contacts, loads, body.pole * body.AngularRate(), s, dt - t_hit);
  KeepStretch(c, body, contacts);
  if (!out.converged) world.Warn(c.root, "ground contact not solved to its tolerance: the step keeps its last iterate");
  impact.contact = out.active > 0;
  impact.points = out.active;
  if (c.root->state.crashed) return impact;  // a wreck is judged no more

  // a part met the ground faster than the class allows: the vessel stops where it met it
  impact.limit = ImpactLimit(*c.root);
  if (out.arrival > impact.limit) {
    impact.crash = Crash::kImpact;
    impact.arrival = out.arrival;
    impact.contact = true;
    s = met;
    StopOnSurface(body, out.deepest, s);
    for (int i = 0; i < c.count; ++i)
      std::fill(c.members[i].v->state.stretch.begin(), c.members[i].v->state.stretch.end(), VECTOR3{0, 0, 0});
    return impact;
  }
  impact.body = out.body;
  return impact;
}

// Ground-contact state and its events. A crash is every member's: what rides on the vessel is
// wrecked with it.
void RecordContact(World& world, const Composite& c, const Impact& impact, double dt) {
  Vessel& root = *c.root;
  VesselState& st = root.state;
  if (impact.contact) {
    // the touchdown and an impact tell the moment of contact, not the end of the step
    auto at_contact = [&](const char* name, const Vessel& v) {
      Event e = world.MakeEvent(name, &v);
      e.t = world.SimTime() - dt + impact.t_hit;
      e.alt = impact.alt;
      e.airspeed = std::sqrt(impact.vspeed * impact.vspeed + impact.hspeed * impact.hspeed);
      return e;
    };
    if (st.in_flight_since_contact) {
      Event e = at_contact("touchdown", root);
      e.Add("vspeed", impact.vspeed).Add("hspeed", impact.hspeed);
      world.Events().Emit(std::move(e));
    }
    for (int i = 0; i < c.count && impact.crash != Crash::kNone; ++i) {
      Vessel& v = *c.members[i].v;
      if (v.state.crashed) continue;
      const bool hit = impact.crash == Crash::kImpact;
      Event e = hit ? at_contact("crash", v) : world.MakeEvent("crash", &v);
      e.Add("cause", std::string(CauseName(impact.crash)));
      if (hit)
        e.Add("vspeed", impact.vspeed)
            .Add("hspeed", impact.hspeed)
            .Add("speed", impact.arrival)
            .Add("limit", impact.limit);
      else
        e.Add("tilt", impact.tilt * DEG);
      world.Events().Emit(std::move(e));
      v.state.crashed = true;
    }
    st.in_flight_since_contact = false;
    st.airborne_time = 0;
  } else {
    st.airborne_time += dt;
    if (st.airborne_time >= kRearmTime) st.in_flight_since_contact = true;
  }
  st.ground_contact = impact.contact;
}

void StepComposite(World& world, Vessel& root, double dt) {
  Kinematics& k = root.state.kin;
  if (!k.ref) return;
  Composite c;
  BuildComposite(root, c);
  if (c.truncated) world.Warn(&root, "attachment tree larger than the host simulates: the rest is left behind");
  if (!(c.mass > 0)) return;
  const Body& body = *k.ref;

  // navigation modes: their corrections on the attitude groups for this step
  ApplyNavModes(c, dt);

  // forces: thrust (drawing propellant), aerodynamics, gravity
  AtmosphereState air = AirAt(root);
  VECTOR3 vair = TMul(k.R, AirVelocity(root));
  ForceSum sum;
  AddThrust(c, dt, air.pressure, sum);
  AddAerodynamics(c, air, vair, sum);
  RigidState s = FromKinematics(k, c.cg);
  AddGravity(world.Bodies(), body, s.r, sum);
  root.state.force_local = sum.force;

  // landed: fixed to the turning surface while the ground can hold it
  if (root.state.landed && HoldLanded(world.Bodies(), c, sum)) return;

  // motion, with the mass at mid-step (the tanks drain over it)
  MATRIX3 damping = RotationalDamping(c, air, length(vair), k.omega);
  Impact impact = Move(world, c, sum, damping, c.mass - 0.5 * sum.propellant_used, s, dt);
  if (!Finite(s)) {
    // numerical trouble (a module's set-up that no rigid body can follow): the step is not
    // taken, and the trouble is reported once
    world.Warn(&root, "motion not finite: the vessel is held where it was");
    return;
  }
  ToKinematics(s, c.cg, k);

  // rest (come to rest on its body, tipped beyond its feet, it has crashed as well), ground
  // contact, and the body whose sphere of influence the vessel is in
  bool rested = Settle(c, impact.crash == Crash::kImpact ? 0 : impact.points, sum, dt);
  if (rested && impact.body && !root.state.crashed &&
      BeyondBase(root, c.cg, TMul(k.R, UpAt(k.rpos + Mul(k.R, c.cg)) * -1.0), impact.tilt))
    impact.crash = Crash::kTipped;
  RecordContact(world, c, impact, dt);
  UpdateReferenceBody(world.Bodies(), root);
}

}  // namespace

void StepDynamics(World& world, double dt) {
  if (!(dt > 0)) return;
  // every composite in list order, through its root
  for (std::size_t i = 0; i < world.VesselCount(); ++i) {
    Vessel* v = world.VesselByIndex(i);
    if (v && v->alive && !v->Parent()) StepComposite(world, *v, dt);
  }
  // children to their attachment points
  UpdateAttachedPoses(world);
  // kill rotation switches itself off once the rotation has stopped
  for (std::size_t i = 0; i < world.VesselCount(); ++i) {
    Vessel* v = world.VesselByIndex(i);
    if (v && v->alive && v->state.navmode[NAVMODE_KILLROT] && !v->Parent() && RotationStopped(*v) && v->iface)
      v->iface->DeactivateNavmode(NAVMODE_KILLROT);
  }
}

}  // namespace host
