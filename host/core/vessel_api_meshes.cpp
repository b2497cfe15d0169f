// The vessel operations on meshes and animations.
#include <cmath>
#include <memory>

#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using host::World;
using namespace host::vessel_entry;

// Adds, hides and animates a vessel's meshes. Meshes are indexed by their position in the vessel's
// list and are never removed: DelMesh only clears present, so later indices stay valid and none is
// reused. Animations are also indexed by position. Their components are records whose addresses
// are handles, and a component may hang under a parent component from any animation of the same
// vessel. Mesh changes are logged as configuration changes; animation states are not.
UINT VESSEL::AddMesh(const char* meshname, const VECTOR3* ofs) const {
  Vessel* v = Rec(vessel_);
  // The all-ones index is the failure value for an unknown vessel.
  if (!v) return static_cast<UINT>(-1);
  host::MeshRecord m;
  m.name = meshname ? meshname : "";
  if (ofs) m.offset = *ofs;
  v->config.meshes.push_back(m);
  auto idx = static_cast<UINT>(v->config.meshes.size() - 1);
  World::Current()->ConfigChanged(*v, "AddMesh", m.name);
  return idx;
}
bool VESSEL::DelMesh(UINT idx, bool retain_anim) const {
  Vessel* v = Rec(vessel_);
  if (!v) return false;
  // Deleting a mesh already deleted, or an index past the end, fails without a report.
  if (idx >= v->config.meshes.size() || !v->config.meshes[idx].present) return false;
  v->config.meshes[idx].present = false;
  ArgText args;
  args.Count(idx);
  if (retain_anim) args << "retain";
  World::Current()->ConfigChanged(*v, "DelMesh", args.View());
  return true;
}
bool VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) const {
  Vessel* v = Rec(vessel_);
  if (!v) return false;
  if (idx >= v->config.meshes.size()) {
    Bad(v, "SetMeshVisibilityMode", "no such mesh");
    return false;
  }
  host::MeshRecord& m = v->config.meshes[idx];
  // Setting the mode a mesh already has succeeds without logging a change.
  if (m.visibility == mode) return true;
  m.visibility = mode;
  World::Current()->ConfigChanged(*v, "SetMeshVisibilityMode", ArgText().Count(idx).Count(mode).View());
  return true;
}

// --- animations

UINT VESSEL::CreateAnimation(double initial_state) const {
  Vessel* v = Rec(vessel_);
  if (!v) return static_cast<UINT>(-1);
  auto a = std::make_unique<host::AnimationRecord>();
  // The initial state is kept twice: default_state as given, and state as the value SetAnimation
  // later changes.
  a->default_state = a->state = initial_state;
  v->config.animations.push_back(std::move(a));
  return static_cast<UINT>(v->config.animations.size() - 1);
}
ANIMATIONCOMPONENT_HANDLE
VESSEL::AddAnimationComponent(UINT anim, double state0, double state1, MGROUP_TRANSFORM* trans,
                              ANIMATIONCOMPONENT_HANDLE parent) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  if (anim >= v->config.animations.size() || !trans) {
    Bad(v, "AddAnimationComponent", "no such animation, or no transform");
    return nullptr;
  }
  host::AnimationComponentRecord* par = nullptr;
  if (parent) {
    // The parent is looked for in every animation of this vessel, and the search keeps the first
    // match.
    for (const auto& a : v->config.animations)
      if (!par) par = Owned(a->components, parent);
    if (!par) {
      Bad(v, "AddAnimationComponent", "parent component of another vessel");
      return nullptr;
    }
  }
  auto c = std::make_unique<host::AnimationComponentRecord>();
  c->state0 = state0;
  c->state1 = state1;
  c->transform = trans;
  c->parent = par;
  // The parent holds a plain pointer to the child, while the animation's component list owns it.
  if (par) par->children.push_back(c.get());
  auto& comps = v->config.animations[anim]->components;
  comps.push_back(std::move(c));
  return comps.back().get();
}
bool VESSEL::SetAnimation(UINT anim, double state) const {
  Vessel* v = Rec(vessel_);
  if (!v || anim >= v->config.animations.size()) return false;
  if (!std::isfinite(state)) {
    Bad(v, "SetAnimation", "state not finite");
    return false;
  }
  v->config.animations[anim]->state = state;
  return true;
}
double VESSEL::GetAnimation(UINT anim) const {
  Vessel* v = Rec(vessel_);
  // An index out of range, or an unknown vessel, reads as 0.
  return v && anim < v->config.animations.size() ? v->config.animations[anim]->state : 0;
}
