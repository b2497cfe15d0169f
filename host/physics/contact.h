// Ground contact: touchdown points and the corners of the body as springs and dampers with
// Coulomb friction, integrated implicitly so that stiff dampers stay stable at the fixed step.
#pragma once

#include "body.h"
#include "composite.h"
#include "rigid_state.h"

namespace host {

// Set whole by GatherContacts: a set is gathered every step, and the points it does not use
// are left as they are.
struct ContactPoint {
  VECTOR3 r;         // from the cg, global axes, m
  VECTOR3 n;         // ground normal (up) under the point
  VECTOR3 e_lng;     // longitudinal friction axis in the ground plane
  VECTOR3 ground_v;  // velocity of the rotating ground under the point, m/s
  double h;          // height above the ground, m (negative: pressed in)
  double k, c;       // stiffness N/m, damping N s/m
  double mu_lat, mu_lng;
  bool foot;  // a touchdown point; else a corner of a body
};

constexpr int kMaxContacts = 48;

struct ContactSet {
  ContactPoint p[kMaxContacts];
  int count = 0;
};

// Stiffness and damping of points given only by position: a vertical mode of 2 Hz, critically
// damped, shared by the vessel's points (so they scale with its mass).
constexpr double kDerivedFrequency = 2.0 * 3.14159265358979323846 * 2.0;  // rad/s
// A body on its corners: a stiff structure, 10 Hz critically damped over four corners, with the
// friction of metal on rock.
constexpr double kBodyFrequency = 2.0 * 3.14159265358979323846 * 10.0;  // rad/s
constexpr int kBodyCornersBearing = 4;
constexpr double kBodyFriction = 0.5;

// The fastest any part of a vessel may meet the ground without a crash unless its class file
// says otherwise (MaxImpactSpeed): the vertical speed the landing gear of flown landers was
// built for (the Apollo lunar module's 10 ft/s; Mars landers touched down at about 2.4 m/s).
constexpr double kDefaultImpactSpeed = 3.0;  // m/s

// The points of every member (touchdown points and body corners; a vessel without touchdown
// points stands on its body) that can reach the ground within h at state s: nearer to it than
// twice the greatest speed of any point over h, plus the fall under `accel` (m/s^2, everything
// but the ground).
void GatherContacts(const Composite& c, const Body& body, const RigidState& s, double accel, double h, ContactSet& set);

// Time (s, from now) until the first point meets the ground, each point falling at its present
// speed under g (m/s^2); 0 if a point touches already, h or more when none will within h.
double TimeToContact(const ContactSet& set, const RigidState& s, double g, double h);

// Everything acting on the composite but the ground, for one contact step.
struct ContactLoads {
  double mass = 0;          // kg
  MATRIX3 inertia{};        // about the cg, root axes, kg m^2
  VECTOR3 force{0, 0, 0};   // global axes, N, gravity included
  VECTOR3 torque{0, 0, 0};  // root axes, N m (design convention)
  MATRIX3 damping{};        // rotational drag, root axes, N m s
};

struct ContactOutcome {
  int active = 0;      // points pressing on the ground at the end of the step
  bool body = false;   // a body corner among them
  double arrival = 0;  // fastest a point that met the ground in this step came at it, m/s
  double deepest = 0;  // deepest point below the ground at the start of the step, m
};

// Advances s by h with the ground's forces implicit (backward Euler on the springs, dampers and
// friction, linearised at the start): unconditionally stable, and a resting vessel settles on
// its static equilibrium without jitter. Every point in or reaching the ground takes part in
// each solve of the step's iteration; a point leaves only when the solve has it pull or lift
// off, and comes back when a later solve puts it in the ground. A sliding point's friction is
// its coefficient times its normal force at the end of the step.
ContactOutcome ContactStep(const ContactSet& set, const ContactLoads& loads, RigidState& s, double h);

}  // namespace host
