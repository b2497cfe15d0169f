// The vessel operations on propellant resources, thrusters and their groups, exhausts and
// particle streams.
#include <algorithm>
#include <cmath>
#include <memory>

#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using namespace host::vessel_entry;

// Builds and drives a vessel's propulsion: propellant resources, thrusters tied to them, thruster
// groups that set many thrusters at once, exhausts and particle streams. Resources, thrusters,
// groups and streams are records the vessel owns, and their addresses serve as handles. Each
// handle a module passes is checked against this vessel's lists; one from another vessel is
// reported and dropped. Exhausts are stored by value and named by index. A thruster's level is
// stored as set, and every read clamps it to 0..1.
PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass, double efficiency) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  auto p = std::make_unique<host::PropellantRecord>();
  // A negative maximum becomes 0. A negative mass means full: maxmass 100 with mass -1 gives 100.
  // Otherwise mass is capped, so mass 150 gives 100.
  p->max_mass = std::max(0.0, maxmass);
  p->mass = mass < 0 ? p->max_mass : std::min(mass, p->max_mass);
  p->efficiency = efficiency;
  v->config.propellants.push_back(std::move(p));
  return v->config.propellants.back().get();
}
PROPELLANT_HANDLE VESSEL::GetPropellantHandleByIndex(DWORD idx) const {
  Vessel* v = Rec(vessel_);
  return v && idx < v->config.propellants.size() ? v->config.propellants[idx].get() : nullptr;
}
DWORD VESSEL::GetPropellantCount() const {
  Vessel* v = Rec(vessel_);
  return v ? static_cast<DWORD>(v->config.propellants.size()) : 0;
}
double VESSEL::GetPropellantMaxMass(PROPELLANT_HANDLE ph) const {
  Vessel* v = Rec(vessel_);
  host::PropellantRecord* p = v ? Owned(v->config.propellants, ph) : nullptr;
  return p ? p->max_mass : 0;
}
double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
  Vessel* v = Rec(vessel_);
  host::PropellantRecord* p = v ? Owned(v->config.propellants, ph) : nullptr;
  return p ? p->mass : 0;
}
void VESSEL::SetPropellantMass(PROPELLANT_HANDLE ph, double mass) const {
  Vessel* v = Rec(vessel_);
  host::PropellantRecord* p = v ? Owned(v->config.propellants, ph) : nullptr;
  if (!p) return Bad(v, "SetPropellantMass", "not a propellant resource of this vessel");
  if (!std::isfinite(mass)) return Bad(v, "SetPropellantMass", "mass not finite");
  // Mass is clamped into 0..max: -5 with a maximum of 100 stores 0.
  p->mass = std::clamp(mass, 0.0, p->max_mass);
}
double VESSEL::GetTotalPropellantMass() const {
  Vessel* v = Rec(vessel_);
  return v ? v->PropellantMass() : 0;
}

// --- thrusters

THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  auto t = std::make_unique<host::ThrusterRecord>();
  t->pos = pos;
  t->dir = dir;  // used as given: a module may pass a direction slightly off
                 // unit length
  t->max_thrust = maxth0;
  // A resource of another vessel leaves the thruster with no resource, but the thruster is still
  // created and returned.
  t->resource = hp ? Owned(v->config.propellants, hp) : nullptr;
  if (hp && !t->resource) Bad(v, "CreateThruster", "propellant resource of another vessel");
  t->isp = isp0;
  t->isp_ref = isp_ref;
  t->p_ref = p_ref;
  v->config.thrusters.push_back(std::move(t));
  return v->config.thrusters.back().get();
}
DWORD VESSEL::GetThrusterCount() const {
  Vessel* v = Rec(vessel_);
  return v ? static_cast<DWORD>(v->config.thrusters.size()) : 0;
}
THRUSTER_HANDLE VESSEL::GetThrusterHandleByIndex(DWORD idx) const {
  Vessel* v = Rec(vessel_);
  return v && idx < v->config.thrusters.size() ? v->config.thrusters[idx].get() : nullptr;
}
THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE type) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  auto g = std::make_unique<host::ThrusterGroupRecord>();
  g->type = type;
  // A null array adds no thrusters. Foreign handles are skipped one at a time, so the group keeps
  // the valid rest.
  for (int i = 0; th && i < nth; ++i) {
    host::ThrusterRecord* t = Owned(v->config.thrusters, th[i]);
    if (t)
      g->thrusters.push_back(t);
    else
      Bad(v, "CreateThrusterGroup", "thruster of another vessel");
  }
  v->config.groups.push_back(std::move(g));
  return v->config.groups.back().get();
}
void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const {
  Vessel* v = Rec(vessel_);
  host::ThrusterRecord* t = v ? Owned(v->config.thrusters, th) : nullptr;
  if (!t) return Bad(v, "SetThrusterLevel", "not a thruster of this vessel");
  if (!std::isfinite(level)) return Bad(v, "SetThrusterLevel", "level not finite: ignored");
  // The level is stored unclamped. GetThrusterLevel and GetThrusterGroupLevel clamp when reading,
  // so a level of 1.5 reads as 1.
  t->level = level;
}
double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
  Vessel* v = Rec(vessel_);
  host::ThrusterRecord* t = v ? Owned(v->config.thrusters, th) : nullptr;
  return t ? std::clamp(t->level, 0.0, 1.0) : 0;
}
void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE type, double level) const {
  Vessel* v = Rec(vessel_);
  if (!v) return;
  if (!std::isfinite(level)) return Bad(v, "SetThrusterGroupLevel", "level not finite: ignored");
  // Every group of the type is set, not only the first one.
  for (const auto& g : v->config.groups)
    if (g->type == type)
      for (host::ThrusterRecord* t : g->thrusters) t->level = level;
}
double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE type) const {
  Vessel* v = Rec(vessel_);
  if (!v) return 0;
  // Only the first non-empty group of the type is averaged: levels 1 and 0.5 give 0.75. With no
  // such group the result is 0.
  for (const auto& g : v->config.groups) {
    if (g->type != type || g->thrusters.empty()) continue;
    double sum = 0;
    for (const host::ThrusterRecord* t : g->thrusters) sum += std::clamp(t->level, 0.0, 1.0);
    return sum / static_cast<double>(g->thrusters.size());
  }
  return 0;
}
UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, SURFHANDLE tex) const {
  Vessel* v = Rec(vessel_);
  host::ThrusterRecord* t = v ? Owned(v->config.thrusters, th) : nullptr;
  if (!t) {
    Bad(v, "AddExhaust", "not a thruster of this vessel");
    return static_cast<UINT>(-1);
  }
  host::ExhaustRecord e;
  e.thruster = t;
  e.lscale = lscale;
  e.wscale = wscale;
  e.at_thruster = true;
  e.pos = t->pos;
  // An exhaust at the thruster starts at the thruster's position as it is now and points against
  // the thrust direction.
  e.dir = -t->dir;
  e.texture = tex;
  v->config.exhausts.push_back(e);
  return static_cast<UINT>(v->config.exhausts.size() - 1);
}
UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3& pos, const VECTOR3& dir,
                        SURFHANDLE tex) const {
  // This overload reuses the plain one for its checks and index, then replaces position and
  // direction. A failed add returns the failure index unchanged.
  UINT idx = AddExhaust(th, lscale, wscale, tex);
  Vessel* v = Rec(vessel_);
  if (!v || idx == static_cast<UINT>(-1)) return idx;
  host::ExhaustRecord& e = v->config.exhausts[idx];
  e.at_thruster = false;
  e.pos = pos;  // the values as they stand now: the caller may reuse its vectors
  e.dir = dir;
  return idx;
}
PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, PARTICLESTREAMSPEC* pss) const {
  Vessel* v = Rec(vessel_);
  host::ThrusterRecord* t = v ? Owned(v->config.thrusters, th) : nullptr;
  if (!t) {
    Bad(v, "AddExhaustStream", "not a thruster of this vessel");
    return nullptr;
  }
  auto s = std::make_unique<host::ParticleStreamRecord>();
  if (pss) {
    // The spec is copied into the record; without one, has_spec stays false.
    s->spec = *pss;
    s->has_spec = true;
  }
  s->thruster = t;
  s->pos = t->pos;
  // Like an exhaust, a stream on a thruster starts at its position and points against its thrust.
  s->dir = -t->dir;
  v->config.streams.push_back(std::move(s));
  return v->config.streams.back().get();
}
PSTREAM_HANDLE VESSEL::AddParticleStream(PARTICLESTREAMSPEC* pss, const VECTOR3& pos, const VECTOR3& dir,
                                         double* lvl) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  auto s = std::make_unique<host::ParticleStreamRecord>();
  if (pss) {
    s->spec = *pss;
    s->has_spec = true;
  }
  s->pos = pos;
  s->dir = dir;
  s->level = lvl;
  v->config.streams.push_back(std::move(s));
  return v->config.streams.back().get();
}
