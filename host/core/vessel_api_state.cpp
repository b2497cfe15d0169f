// The vessel operations that read (or, for the angular velocity, set) the state of a vessel in
// flight: status, mass, position, frames, air data, attitude and contact.
#include "dynamics.h"
#include "kinematics.h"
#include "math3.h"
#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using host::World;
using namespace host::vessel_entry;

// Reads a vessel's state in flight and, for angular velocity, also sets it. Positions, velocities
// and attitude come from the vessel's kinematics relative to its reference body. Host helpers turn
// these into global values, horizon frames and air data. A vessel that is gone reads as zeros, an
// identity matrix or a null handle, and the frame conversions return their input unchanged.
void VESSEL::GetStatus(VESSELSTATUS& s) const {
  // The struct is cleared first, so an unknown vessel, or one with no propellant, reports zeros in
  // those fields.
  s = VESSELSTATUS{};
  Vessel* v = Rec(vessel_);
  if (!v) return;
  const host::Kinematics& k = v->state.kin;
  s.rpos = k.rpos;
  s.rvel = k.rvel;
  s.vrot = k.omega;
  s.arot = host::AnglesFromMatrix(k.R);
  if (!v->config.propellants.empty()) {
    const host::PropellantRecord& p = *v->config.propellants.front();
    // Fuel is the fraction of the first resource only: 30 of 120 kg gives 0.25. A zero maximum
    // gives 0.
    s.fuel = p.max_mass > 0 ? p.mass / p.max_mass : 0;
  }
  // Engine levels come from the group averages, which are already clamped to 0..1.
  s.eng_main = GetThrusterGroupLevel(THGROUP_MAIN);
  s.eng_hovr = GetThrusterGroupLevel(THGROUP_HOVER);
  s.rbody = k.ref ? World::Current()->BodyHandle(*k.ref) : nullptr;
  s.status = v->state.landed ? 1 : 0;
}
double VESSEL::GetMass() const {
  Vessel* v = Rec(vessel_);
  return v ? v->Mass() : 0;
}
void VESSEL::GetGlobalPos(VECTOR3& pos) const {
  Vessel* v = Rec(vessel_);
  pos = v ? host::GlobalPos(*v) : VECTOR3{0, 0, 0};
}
void VESSEL::GetGlobalVel(VECTOR3& vel) const {
  Vessel* v = Rec(vessel_);
  vel = v ? host::GlobalVel(*v) : VECTOR3{0, 0, 0};
}
void VESSEL::GetRotationMatrix(MATRIX3& R) const {
  Vessel* v = Rec(vessel_);
  R = v ? v->state.kin.R : host::Identity3();
}
void VESSEL::Local2Global(const VECTOR3& local, VECTOR3& global) const {
  Vessel* v = Rec(vessel_);
  // Local to global rotates by R, then adds the global position. Global2Local undoes this by
  // subtracting the position first and then applying TMul.
  global = v ? host::GlobalPos(*v) + host::Mul(v->state.kin.R, local) : local;
}
void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const {
  Vessel* v = Rec(vessel_);
  local = v ? host::TMul(v->state.kin.R, global - host::GlobalPos(*v)) : global;
}
void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
  Vessel* v = Rec(vessel_);
  // Relative to the reference body, the same rotation is added to rpos instead of the global
  // position.
  rel = v ? v->state.kin.rpos + host::Mul(v->state.kin.R, local) : local;
}
void VESSEL::GlobalRot(const VECTOR3& local, VECTOR3& global) const {
  Vessel* v = Rec(vessel_);
  global = v ? host::Mul(v->state.kin.R, local) : local;
}
void VESSEL::GetAngularVel(VECTOR3& avel) const {
  Vessel* v = Rec(vessel_);
  avel = v ? v->state.kin.omega : VECTOR3{0, 0, 0};
}
void VESSEL::SetAngularVel(const VECTOR3& avel) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!Finite(avel)) return Bad(v, "SetAngularVel", "rate not finite: ignored");
  // A vessel attached to a parent, or landed, keeps its rate, and the call returns without a
  // report.
  if (v->Parent() || v->state.landed) return;  // attached and landed vessels turn with what holds them
  v->state.kin.omega = avel;
  // UpdateAttachedPoses runs after every accepted change of rate.
  host::UpdateAttachedPoses(*World::Current());
}
OBJHANDLE VESSEL::GetGravityRef() const {
  Vessel* v = Rec(vessel_);
  return v && v->state.kin.ref ? World::Current()->BodyHandle(*v->state.kin.ref) : nullptr;
}
OBJHANDLE VESSEL::GetSurfaceRef() const { return GetGravityRef(); }
double VESSEL::GetAltitude(AltitudeMode, int* reslvl) const {
  // Bodies have no terrain: the ground is the mean radius, so both modes agree.
  if (reslvl) *reslvl = 0;
  Vessel* v = Rec(vessel_);
  return v ? host::Altitude(*v) : 0;
}
double VESSEL::GetAirspeed() const {
  Vessel* v = Rec(vessel_);
  return v ? length(host::AirVelocity(*v)) : 0;
}
namespace {
// A velocity in the frame asked for.
bool InFrame(const Vessel* v, REFFRAME frame, const VECTOR3& g, VECTOR3& out) {
  out = {0, 0, 0};
  if (!v) return false;
  switch (frame) {
    case FRAME_LOCAL:
      out = host::TMul(v->state.kin.R, g);
      break;
    case FRAME_HORIZON:
      out = host::TMul(host::HorizonFrame(*v), g);
      break;
    // Any other frame returns the vector unchanged.
    default:
      out = g;
      break;
  }
  return true;
}
}  // namespace
bool VESSEL::GetAirspeedVector(REFFRAME frame, VECTOR3& out) const {
  Vessel* v = Rec(vessel_);
  return InFrame(v, frame, v ? host::AirVelocity(*v) : VECTOR3{0, 0, 0}, out);
}
bool VESSEL::GetGroundspeedVector(REFFRAME frame, VECTOR3& out) const {
  Vessel* v = Rec(vessel_);
  return InFrame(v, frame, v ? host::GroundVelocity(*v) : VECTOR3{0, 0, 0}, out);
}
double VESSEL::GetAtmDensity() const {
  Vessel* v = Rec(vessel_);
  return v ? host::AirAt(*v).density : 0;
}
double VESSEL::GetDynPressure() const {
  Vessel* v = Rec(vessel_);
  if (!v) return 0;
  double s = length(host::AirVelocity(*v));
  // Dynamic pressure is ½ρv²: a density of 1.2 and 100 m/s give 6000.
  return 0.5 * host::AirAt(*v).density * s * s;
}
double VESSEL::GetMachNumber() const {
  Vessel* v = Rec(vessel_);
  if (!v) return 0;
  double a = host::AirAt(*v).speed_of_sound;
  // A speed of sound of 0 gives Mach 0 rather than a division by zero.
  return a > 0 ? length(host::AirVelocity(*v)) / a : 0;
}
double VESSEL::GetDrag() const {
  Vessel* v = Rec(vessel_);
  return v ? v->state.drag : 0;
}
bool VESSEL::GetWeightVector(VECTOR3& G) const {
  Vessel* v = Rec(vessel_);
  G = {0, 0, 0};
  if (!v || !v->state.kin.ref) return false;
  // Weight is the body's gravity at the vessel's relative position times its mass, brought into
  // vessel axes by TMul with R.
  G = host::TMul(v->state.kin.R, host::BodyGravity(*v->state.kin.ref, v->state.kin.rpos) * v->Mass());
  return true;
}
double VESSEL::GetPitch() const {
  Vessel* v = Rec(vessel_);
  return v ? host::Pitch(*v) : 0;
}
double VESSEL::GetBank() const {
  Vessel* v = Rec(vessel_);
  return v ? host::Bank(*v) : 0;
}
bool VESSEL::GroundContact() const {
  Vessel* v = Rec(vessel_);
  return v && v->state.ground_contact;
}
