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

// A moment of ground contact within the step.
struct Moment {
  double t = 0;                   // s into the step
  double vspeed = 0, hspeed = 0;  // of the vessel then, m/s
  double alt = 0;                 // altitude of the root's origin then, m
};

struct Impact {
  bool contact = false;  // pressing on the ground at the end of the step
  int points = 0;        // points pressing on it
  bool body = false;     // a body corner among them
  Moment touch;          // its first contact in the step
  Moment judged;         // the moment a crash was judged
  CrashRecord crash;     // a crash in this step, if its cause says so
};

// A step on the ground ends where a further point meets it (so that its speed is judged as it
// meets it), at most this many times, and not within this fraction of either end of what is
// left of the step; it ends that much before the predicted moment, so that the point meets the
// ground in the next piece.
constexpr int kMaxPieces = 4;
constexpr double kPieceMargin = 0.01;

// The local vertical at a position, unit.
VECTOR3 UpAt(const VECTOR3& r) { return length(r) > 0 ? unit(r) : VECTOR3{0, 1, 0}; }

// Vertical (positive up) and horizontal speed over the ground at state s.
void GroundSpeeds(const Body& b, const RigidState& s, double& vspeed, double& hspeed) {
  VECTOR3 rel = s.v - b.SurfaceVelocity(s.r);
  VECTOR3 up = UpAt(s.r);
  vspeed = dotp(rel, up);
  hspeed = length(rel - up * vspeed);
}

// A vessel that hit too fast stops where it met the ground: lifted out of it, and moving and
// turning with it for the rest of the step.
void StopOnSurface(const Body& b, double depth, double rest, RigidState& s) {
  const VECTOR3 spin = b.pole * b.AngularRate();
  const MATRIX3 Q = GroundTurn(spin, rest);
  s.r = Mul(Q, s.r + UpAt(s.r) * depth);
  s.R = Mul(Q, s.R);
  s.v = b.SurfaceVelocity(s.r);
  s.w = TMul(s.R, spin);
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const RigidState& s) {
  return Finite(s.r) && Finite(s.v) && Finite(s.w) && Finite(Col(s.R, 0)) && Finite(Col(s.R, 1)) && Finite(Col(s.R, 2));
}

Moment MomentAt(const Body& body, const Composite& c, const RigidState& s, double t) {
  Moment m;
  m.t = t;
  GroundSpeeds(body, s, m.vspeed, m.hspeed);
  m.alt = length(s.r - Mul(s.R, c.cg)) - body.radius;
  return m;
}

// Moves the composite by dt: free flight up to the first ground contact, the contact solve from
// there on, in pieces that end where a further point meets the ground; and judges each piece's
// contact as it happened.
Impact Move(World& world, const Composite& c, const ForceSum& sum, const MATRIX3& damping, double mass, RigidState& s,
            double dt) {
  const std::vector<Body>& bodies = world.Bodies();
  const Body& body = *c.root->state.kin.ref;
  const VECTOR3 spin = body.pole * body.AngularRate();
  const double accel = length(sum.gravity) + length(sum.force) / mass;
  Impact impact;
  ContactSet contacts;
  GatherContacts(c, body, s, accel, dt, contacts);
  double t = TimeToContact(contacts, s, length(sum.gravity), dt);
  if (t >= dt) {
    FreeFlight(bodies, body, mass, c.inertia, damping, sum, sum.gravity, s, dt);
    return impact;
  }
  if (t > 0) {
    FreeFlight(bodies, body, mass, c.inertia, damping, sum, sum.gravity, s, t);
    GatherContacts(c, body, s, accel, dt - t, contacts);
  }
  if (c.root->state.in_flight_since_contact) impact.touch = MomentAt(body, c, s, t);  // a touchdown
  ContactLoads loads;
  loads.mass = mass;
  loads.inertia = c.inertia;
  loads.torque = sum.torque;
  loads.damping = damping;
  for (int piece = 1;; ++piece) {
    const double rest = dt - t;
    loads.force = Mul(s.R, sum.force) + GravityAt(bodies, body, s.r) * mass;
    const RigidState met = s;
    ContactOutcome out = ContactStep(contacts, loads, spin, s, rest);
    double length = rest;
    if (out.later && piece < kMaxPieces) {
      const double meet = FirstMeeting(contacts, loads, spin, met, rest);
      if (meet > kPieceMargin * rest && meet < (1 - kPieceMargin) * rest) {
        length = (1 - kPieceMargin) * meet;
        s = met;
        out = ContactStep(contacts, loads, spin, s, length);
      }
    }
    KeepStretch(c, body, contacts);
    if (!out.converged)
      world.Warn(c.root, "ground contact not solved to its tolerance: the step keeps its last iterate");
    impact.contact = out.active > 0;
    impact.points = out.active;
    impact.body = out.body;

    // a part met the ground faster than the class allows, down or across: the vessel stops where
    // it met it (a wreck is judged no more)
    CrashRecord& crash = impact.crash;
    crash.speed = out.arrival;
    crash.limit = ImpactLimit(*c.root);
    crash.across = out.across;
    crash.across_limit = HorizontalImpactLimit(*c.root);
    if (!c.root->state.crashed && (crash.speed > crash.limit || crash.across > crash.across_limit)) {
      crash.cause = CrashCause::kImpact;
      impact.judged = MomentAt(body, c, met, t);
      impact.contact = true;
      impact.body = false;
      s = met;
      StopOnSurface(body, out.deepest, rest, s);
      for (int i = 0; i < c.count; ++i)
        std::fill(c.members[i].v->state.stretch.begin(), c.members[i].v->state.stretch.end(), VECTOR3{0, 0, 0});
      return impact;
    }
    t += length;
    if (length == rest) return impact;
    GatherContacts(c, body, s, accel, dt - t, contacts);
  }
}

// Ground-contact state and its events. A crash is every member's: what rides on the vessel is
// wrecked with it.
void RecordContact(World& world, const Composite& c, const Impact& impact, double dt) {
  Vessel& root = *c.root;
  VesselState& st = root.state;
  if (impact.contact) {
    // the touchdown and an impact tell the moment of contact, not the end of the step
    auto at = [&](const char* name, const Vessel& v, const Moment& m) {
      Event e = world.MakeEvent(name, &v);
      e.t = world.SimTime() - dt + m.t;
      e.alt = m.alt;
      e.airspeed = std::sqrt(m.vspeed * m.vspeed + m.hspeed * m.hspeed);
      return e;
    };
    if (st.in_flight_since_contact) {
      const Moment& m = impact.touch;
      world.Events().Emit(at("touchdown", root, m).Add("vspeed", m.vspeed).Add("hspeed", m.hspeed));
    }
    const CrashRecord& crash = impact.crash;
    for (int i = 0; i < c.count && crash.cause != CrashCause::kNone; ++i) {
      Vessel& v = *c.members[i].v;
      if (v.state.crashed) continue;
      const bool hit = crash.cause == CrashCause::kImpact;
      Event e = hit ? at("crash", v, impact.judged) : world.MakeEvent("crash", &v);
      e.Add("cause", std::string(CrashCauseName(crash.cause)));
      if (hit) e.Add("vspeed", impact.judged.vspeed).Add("hspeed", impact.judged.hspeed);
      AddCrashFields(world, v, crash, e);
      world.Events().Emit(std::move(e));
      v.state.crashed = true;
      v.state.crash = crash;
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
  AddAerodynamics(c, air, vair, dt, sum);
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
  bool rested = Settle(c, impact.crash.cause == CrashCause::kImpact ? 0 : impact.points, sum, dt);
  double tilt = 0;
  if (rested && impact.body && !root.state.crashed &&
      BeyondBase(root, c.cg, TMul(k.R, UpAt(k.rpos + Mul(k.R, c.cg)) * -1.0), tilt)) {
    impact.crash = CrashRecord{};
    impact.crash.cause = CrashCause::kTipped;
    impact.crash.tilt = tilt * DEG;
  }
  RecordContact(world, c, impact, dt);
  UpdateReferenceBody(world.Bodies(), root);
}

}  // namespace

double ImpactLimit(const Vessel& v) {
  return v.config.max_impact_speed > 0 ? v.config.max_impact_speed : kDefaultImpactSpeed;
}
double HorizontalImpactLimit(const Vessel& v) {
  return v.config.max_horizontal_impact_speed > 0 ? v.config.max_horizontal_impact_speed
                                                  : kDefaultHorizontalImpactSpeed;
}

void AddCrashFields(const World& world, const Vessel& v, const CrashRecord& crash, Event& e) {
  if (crash.cause == CrashCause::kImpact)
    e.Add("speed", crash.speed)
        .Add("limit", crash.limit)
        .Add("across", crash.across)
        .Add("across_limit", crash.across_limit)
        .Add("passed", std::string(LimitsPassed(crash)));
  else if (crash.cause == CrashCause::kTipped)
    e.Add("tilt", crash.tilt);
  // hardware the mission throws away: its wreck is no failure of the mission
  if (world.MissionGoal().Discarded(v.name)) e.Add("discarded", true);
}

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
