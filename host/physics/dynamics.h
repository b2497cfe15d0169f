// The host's flight dynamics: every free vessel, with what is attached to it, moves as one rigid
// body under gravity, thrust, aerodynamics and ground contact.
#pragma once

#include "composite.h"
#include "events.h"
#include "surface.h"
#include "thrust.h"
#include "vessel_record.h"

namespace host {

class World;

// Advances the world's vessels by dt (s). Events, each at the moment it happened within the
// step: "touchdown" (vspeed, positive up, and hspeed, m/s relative to the ground) at the first
// ground contact after a second or more in the air; "crash" once per vessel, for the root and
// everything attached to it, with its "cause":
// "impact" when a part of it met the ground faster than its class allows, coming down at it or
// moving over it (vspeed and hspeed of the vessel as for touchdown; the crash fields below; it
// stops where it met the ground), or "tipped" when it rests on its body tipped beyond its feet.
void StepDynamics(World& world, double dt);

// The fastest a part of the vessel may come down at the ground, and move over it, as it meets
// it: its class's limits or the host's defaults (m/s).
double ImpactLimit(const Vessel& v);
double HorizontalImpactLimit(const Vessel& v);

// The fields of a crash event of `v` that say what the crash was, after its "cause": for an
// impact "speed" and "limit" (the fastest a part came down at the ground and the class's limit,
// m/s), "across" and "across_limit" (the fastest a part moved over it as it met it, and that
// limit) and "passed" ("down", "across" or "both"); for a vessel tipped, "tilt" (degrees of its
// base from level); and "discarded" true for a vessel the scenario discards (goal.h).
void AddCrashFields(const World& world, const Vessel& v, const CrashRecord& crash, Event& e);

}  // namespace host
