// The vessel operations of a set-up: identity, size, mass, inertia, drag coefficients, cross
// sections, touchdown points, friction and docking.
#include <cmath>

#include "hull.h"
#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using host::World;
using namespace host::vessel_entry;

// Gives a module the identity and physical set-up of its vessel. The constructor only stores the
// handle and flight model. Every other operation looks up the vessel's record through the world on
// each call, so a vessel that is gone does nothing and reads as 0 or an empty name. Setters check
// their input, and a bad value is reported and ignored. Size, empty mass, inertia and rotational
// drag also skip unchanged values and log a configuration change, while the other setters store
// silently. Touchdown points refit the vessel's base through FitBase.
VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel) : vessel_(hVessel), flight_model_(fmodel) {}

OBJHANDLE VESSEL::GetHandle() const { return vessel_; }
const char* VESSEL::GetName() const {
  Vessel* v = Rec(vessel_);
  return v ? v->name.c_str() : "";
}
const char* VESSEL::GetClassName() const {
  Vessel* v = Rec(vessel_);
  return v ? v->class_name.c_str() : "";
}
int VESSEL::GetFlightModel() const { return flight_model_; }
int VESSEL::Version() const { return version_; }

void VESSEL::SetSize(double size) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  // Size 0 fails the first test, and so does NaN, because it compares false.
  if (!(size > 0) || !std::isfinite(size)) return Bad(v, "SetSize", "size must be positive and finite");
  if (v->config.size == size) return;
  v->config.size = size;
  World::Current()->ConfigChanged(*v, "SetSize", (ArgText() << size).View());
}
double VESSEL::GetSize() const {
  Vessel* v = Rec(vessel_);
  return v ? v->config.size : 0;
}
void VESSEL::SetEmptyMass(double mass) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!(mass > 0) || !std::isfinite(mass)) return Bad(v, "SetEmptyMass", "mass must be positive and finite");
  if (v->config.empty_mass == mass) return;
  v->config.empty_mass = mass;
  World::Current()->ConfigChanged(*v, "SetEmptyMass", (ArgText() << mass).View());
}
double VESSEL::GetEmptyMass() const {
  Vessel* v = Rec(vessel_);
  return v ? v->config.empty_mass : 0;
}
void VESSEL::SetPMI(const VECTOR3& pmi) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  // Each moment must be strictly positive, so (1, 0, 2) is refused.
  if (!Finite(pmi) || !(pmi.x > 0 && pmi.y > 0 && pmi.z > 0)) return Bad(v, "SetPMI", "moments must be positive");
  VECTOR3& c = v->config.pmi;
  if (c.x == pmi.x && c.y == pmi.y && c.z == pmi.z) return;
  c = pmi;
  World::Current()->ConfigChanged(*v, "SetPMI", (ArgText() << pmi).View());
}
void VESSEL::GetPMI(VECTOR3& pmi) const {
  Vessel* v = Rec(vessel_);
  pmi = v ? v->config.pmi : VECTOR3{0, 0, 0};
}
void VESSEL::SetCW(double zp, double zn, double x, double y) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  // a negative coefficient would turn drag into thrust
  if (!FiniteNotNegative(zp) || !FiniteNotNegative(zn) || !FiniteNotNegative(x) || !FiniteNotNegative(y))
    return Bad(v, "SetCW", "coefficients must be finite and not negative");
  // Unlike SetSize, there is no equality check or change log here.
  v->config.cw_z_pos = zp;
  v->config.cw_z_neg = zn;
  v->config.cw_x = x;
  v->config.cw_y = y;
}
void VESSEL::SetRotDrag(const VECTOR3& rd) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  // Only non-finite values are refused here; negative coefficients pass.
  if (!Finite(rd)) return Bad(v, "SetRotDrag", "coefficients must be finite");
  VECTOR3& c = v->config.rot_drag;
  if (c.x == rd.x && c.y == rd.y && c.z == rd.z) return;
  c = rd;
  World::Current()->ConfigChanged(*v, "SetRotDrag", (ArgText() << rd).View());
}
void VESSEL::SetCrossSections(const VECTOR3& cs) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!FiniteNotNegative(cs.x) || !FiniteNotNegative(cs.y) || !FiniteNotNegative(cs.z))
    return Bad(v, "SetCrossSections", kBadArea);
  v->config.cross_sections = cs;
}
void VESSEL::SetCameraOffset(const VECTOR3& co) const {
  Vessel* v = Rec(vessel_);
  if (v) v->config.camera_offset = co;
}
void VESSEL::SetTouchdownPoints(const VECTOR3& p1, const VECTOR3& p2, const VECTOR3& p3) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!Finite(p1) || !Finite(p2) || !Finite(p3)) return Bad(v, "SetTouchdownPoints", kBadTouchdown);
  // Only positions given: stiffness and damping follow from the mass when
  // contact is made.
  v->config.touchdown = {TOUCHDOWNVTX{p1, 0, 0, 3.0, 0.1}, TOUCHDOWNVTX{p2, 0, 0, 3.0, 0.1},
                         TOUCHDOWNVTX{p3, 0, 0, 3.0, 0.1}};
  // touchdown_derived marks these points as set from positions alone, so a later
  // SetSurfaceFrictionCoeff overwrites their friction.
  v->config.touchdown_derived = true;
  host::FitBase(v->config);
}
void VESSEL::SetTouchdownPoints(const TOUCHDOWNVTX* tdvtx, DWORD n) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!tdvtx || n < 3) return Bad(v, "SetTouchdownPoints", "at least three points are needed");
  // Every point is checked before any is stored, so one bad point leaves the previous set intact.
  for (DWORD i = 0; i < n; ++i) {
    const TOUCHDOWNVTX& t = tdvtx[i];
    if (!Finite(t.pos) || !FiniteNotNegative(t.stiffness) || !FiniteNotNegative(t.damping) ||
        !FiniteNotNegative(t.mu) || !FiniteNotNegative(t.mu_lng))
      return Bad(v, "SetTouchdownPoints", kBadTouchdown);
  }
  v->config.touchdown.assign(tdvtx, tdvtx + n);
  v->config.touchdown_derived = false;
  host::FitBase(v->config);
}
void VESSEL::SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!FiniteNotNegative(mu_lng) || !FiniteNotNegative(mu_lat))
    return Bad(v, "SetSurfaceFrictionCoeff", "coefficients must be finite and not negative");
  v->config.mu_lng = mu_lng;
  v->config.mu_lat = mu_lat;
  // Only points set from positions alone take the new friction; points given in full keep their
  // own.
  if (v->config.touchdown_derived)
    for (auto& t : v->config.touchdown) {
      t.mu = mu_lat;
      t.mu_lng = mu_lng;
    }
}
void VESSEL::SetDockParams(const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  // One call marks the vessel as having a dock, and nothing here clears the mark.
  v->config.has_dock = true;
  v->config.dock_pos = pos;
  v->config.dock_dir = dir;
  v->config.dock_rot = rot;
}
void VESSEL::SetPitchMomentScale(double scale) const {
  Vessel* v = Rec(vessel_);
  if (v) v->config.pitch_moment_scale = scale;
}
void VESSEL::SetBankMomentScale(double scale) const {
  Vessel* v = Rec(vessel_);
  if (v) v->config.bank_moment_scale = scale;
}
