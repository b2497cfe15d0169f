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
  VECTOR3 r;                // from the cg, global axes, m
  VECTOR3 n;                // ground normal (up) under the point
  VECTOR3 e_lng;            // longitudinal friction axis in the ground plane
  VECTOR3 ground_v;         // velocity of the rotating ground under the point, m/s
  double h;                 // height above the ground, m (negative: pressed in)
  double k, c;              // along the normal: stiffness N/m, damping N s/m
  double k_stick, c_stick;  // across it while the point sticks: N/m, N s/m
  double mu_lat, mu_lng;
  // How far the point had moved over the ground since it last stuck, at the start of the step,
  // global axes, m: what its friction spring is stretched by.
  VECTOR3 stretch;
  Vessel* owner;  // the member it belongs to, and its index there: its touchdown points first,
  int index;      // then the corners of its body
  bool foot;      // a touchdown point; else a corner of a body
  bool absent;    // left out of the solve, as if it were off the ground
  // Set by ContactStep: whether it presses on the ground at the end of the step, its spring's
  // stretch then (zero if it does not; global axes at the end), and its velocity along the
  // normal at the start and the end, relative to the ground (m/s).
  bool pressed;
  VECTOR3 stretch_end;
  double vn_start, vn_end;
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
// A point that sticks is held where it stuck by a stiff spring across the ground: 10 Hz,
// critically damped, for its share of the vessel's mass. Under a sideways load within Coulomb's
// limit it gives a fraction of a millimetre and then holds: a resting vessel does not creep.
constexpr double kStickFrequency = 2.0 * 3.14159265358979323846 * 10.0;  // rad/s

// A spring stiffer than this mode for its share of the mass (or a damper beyond its critical
// damping) is as rigid as a step can tell: beyond it the solve would only lose digits.
constexpr double kRigidFrequency = 2.0 * 3.14159265358979323846 * 1000.0;  // rad/s

// The fastest any part of a vessel may come down at the ground, and move over it, as it meets it
// without a crash, unless its class file says otherwise (MaxImpactSpeed,
// MaxHorizontalImpactSpeed): what the landing gear of the Apollo lunar module was designed for,
// 10 ft/s down with up to 4 ft/s across (Rogers, NASA TN D-6850, 1972).
constexpr double kDefaultImpactSpeed = 3.0;            // m/s
constexpr double kDefaultHorizontalImpactSpeed = 1.2;  // m/s

// The points of every member (touchdown points and body corners; a vessel without touchdown
// points stands on its body) that can reach the ground within h at state s: nearer to it than
// twice the greatest speed of any point over h, plus the fall under `accel` (m/s^2, everything
// but the ground). Each point's friction spring is read from its member's state.
void GatherContacts(const Composite& c, const Body& body, const RigidState& s, double accel, double h, ContactSet& set);

// How the ground turns over h with the body's rate `spin` (global axes, the design's convention):
// a body-fixed vector at the end is Q times itself at the start.
MATRIX3 GroundTurn(const VECTOR3& spin, double h);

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
  int active = 0;         // points pressing on the ground at the end of the step
  bool body = false;      // a body corner among them
  double arrival = 0;     // fastest a point that met the ground in this step came down at it, m/s
  double across = 0;      // fastest such a point moved over the ground as it met it, m/s
  double deepest = 0;     // deepest point below the ground at the start of the step, m
  bool later = false;     // a point clear of the ground at the start presses at the end
  bool converged = true;  // false: the solve ran out of iterations (the state is its last one)
};

// Advances s by h with the ground's forces implicit (backward Euler on the springs, dampers and
// friction, linearised at the start), in the frame that turns with the ground, whose rate
// `spin` is the body's (global axes, the design's convention: a body-fixed vector b moves as
// b x spin). The velocities at the end of the step are those that balance the momentum with
// the forces they themselves give: sliding friction is its coefficient times the normal force
// at the end of the step, and every point's force and whether it presses come from the same
// velocities. The solve is Newton's on a convex function whose gradient is that balance (the
// friction's bound taken from the normal forces of the previous iterate), with a line search;
// if it runs out of iterations the outcome says so.
ContactOutcome ContactStep(ContactSet& set, const ContactLoads& loads, const VECTOR3& spin, RigidState& s, double h);

// After a ContactStep from s over h whose outcome says a point met the ground later than its
// start: the moment (s after the start) at which the first of them did, from a second solve
// without them (their own springs would slow them before they touch), each point's height
// taken to move with a velocity that changes evenly over the step. The set's results are left
// as the first solve had them.
double FirstMeeting(ContactSet& set, const ContactLoads& loads, const VECTOR3& spin, const RigidState& s, double h);

// Keeps the friction springs of the points that press at the end of the step in their
// members' state (body-fixed axes), and clears every other one.
void KeepStretch(const Composite& c, const Body& body, const ContactSet& set);

}  // namespace host
