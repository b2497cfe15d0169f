// The shape a vessel meets the ground with: its touchdown points (its feet), and a convex body
// derived from its own set-up, above the base the feet make.
#pragma once

#include "vessel_record.h"

namespace host {

// Works out the base of a configuration's touchdown points, whatever their order: the plane
// that fits them all best, its normal (unit, vessel axes) pointing from the vessel's mass (its
// origin) toward the ground, at the farthest foot along it. With the mass in that plane, the
// first three feet that make a triangle, p0, p1, pi, give the side: (p1 - p0) x (pi - p0). No
// base for fewer than three points or all in a line. Whatever sets the points calls it.
void FitBase(VesselConfig& cfg);

// The vessel's base: n its normal, height the ground's distance along it when it stands. False
// without one.
inline bool BaseNormal(const Vessel& v, VECTOR3& n, double& height) {
  n = v.config.base_normal;
  height = v.config.base_height;
  return v.config.has_base;
}

// The vessel's forward axis, as its heading and its friction count it: +z, unless its base
// faces along z (then +y).
VECTOR3 HeadingAxis(const Vessel& v);

// The body stands at least this fraction of its base's radius (the farthest foot from the feet's
// centre) above the base: the ground clearance of flown landers is a tenth to a fifth of the
// radius of their footprint.
constexpr double kBodyClearance = 0.15;

// Corners of the vessel's body, vessel axes, m: a box with the vessel's cross-sections (half
// extents x = sqrt(Ay Az / Ax) / 2 and so on; a cube of edge `size` if a section is not
// positive), no half extent larger than its size; corners that would come nearer to the base
// of its feet than the clearance are moved up to it, so that the vessel stands on its feet.
void BodyCorners(const Vessel& v, VECTOR3 corners[kBodyCorners]);

// The body's corners and the farthest of them and the feet from the vessel's origin: the same
// figures as BodyCorners gives, kept until the set-up they come from changes.
const HullShape& Hull(const Vessel& v);

// Whether a vessel, its cg at `cg` and the local down along `down` (unit, both in its axes), is
// tipped beyond its base: the base faces away from the ground, or the vertical through the cg
// misses the polygon of its touchdown points. `tilt` is the angle between the base's normal and
// the down direction (rad). False for a vessel without a base.
bool BeyondBase(const Vessel& v, const VECTOR3& cg, const VECTOR3& down, double& tilt);

}  // namespace host
