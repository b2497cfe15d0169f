/*
 * Works out values derived from a vessel's record: the level an exhaust or particle stream shows,
 * crash descriptions in words, total mass, and the vessel's place in the attachment tree. Parent
 * follows a vessel's joined to-parent point, and Root repeats that until no parent is left.
 */
#include "vessel_record.h"

#include <algorithm>

#include "thrust.h"

namespace host {

double ParticleStreamRecord::Level() const {
  // A level pointer set by the module takes precedence over the thruster. With neither, the level
  // is 0.
  if (level) return *level;
  return thruster ? EffectiveLevel(*thruster) : 0;
}

double ExhaustRecord::Level() const { return thruster ? EffectiveLevel(*thruster) : 0; }

const char* CrashCauseName(CrashCause cause) {
  return cause == CrashCause::kImpact ? "impact" : cause == CrashCause::kTipped ? "tipped" : "";
}

const char* LimitsPassed(const CrashRecord& c) {
  // Speed 5 over limit 3, and across 1 under limit 2, gives "down". The same answer comes when
  // neither limit is passed.
  const bool down = c.speed > c.limit, across = c.across > c.across_limit;
  return down && across ? "both" : across ? "across" : "down";
}

double Vessel::PropellantMass() const {
  double m = 0;
  for (const auto& p : config.propellants) m += p->mass;
  return m;
}

double Vessel::Mass() const { return config.empty_mass + PropellantMass(); }

// Only the first to-parent point that has a peer counts.
Vessel* Vessel::Parent() {
  for (const auto& a : config.attachments)
    if (a->toparent && a->peer) return a->peer->owner;
  return nullptr;
}

Vessel* Vessel::Root() {
  Vessel* v = this;
  // Attachment trees are acyclic (Attach refuses cycles); the bound is a guard
  // all the same.
  for (int depth = 0; depth < 64; ++depth) {
    Vessel* p = v->Parent();
    if (!p) return v;
    v = p;
  }
  // Reached only after 64 parents; that vessel is returned as the root.
  return v;
}

}  // namespace host
