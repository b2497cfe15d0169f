// The 3-D drawing of a run: a scene built from each vessel's geometry (its set-up as the host
// knows it), moved by frames (each vessel's state at one moment). Where the frames come from
// (a page's own data, or a live stream) is not this file's business.
//
// Everything is drawn in the host's own coordinates, the planet's body-fixed frame, inside a
// group mirrored in z: the host's frames are left-handed, the 3-D library's right-handed, and
// the mirror makes the picture the physical one without touching a single host number.
"use strict";

const QuarnScene = (() => {
  const V3 = (a) => new THREE.Vector3(a[0], a[1], a[2]);

  // What only a class's meshes would show, which the host's records do not: the side of the
  // bus's wings that carries the cells (it faces -z when the wings are spread and the array is
  // at rest, as the host's conventions have it) and where its dish points (where the bus's own
  // law points it with no Earth to track: -z with the mount out, elevation 0.34, azimuth 0).
  // Each gives a direction of the vessel frame and the animation states at which it holds.
  const CLASS_HINTS = {
    "QUARN/quarn_bus": {
      cells: { mesh: 0, groups: [0, 1, 2, 3, 4, 5], faces: [0, 0, -1], at: { 0: 0, 1: 1 } },
      dish: { mesh: 0, groups: [12, 13, 14], faces: [0, 0, -1], at: { 2: 1, 3: 0.34, 4: 0 } },
    },
  };

  // The planet's sphere: its facets sag up to R (1 - cos(pi / PLANET_SEGMENTS)) below the true
  // surface, 1.8 km on Mars, a step of about 0.1 degree where the site's ground ends 1000 km
  // away. The site's ground: rings from SITE_FIRST_RING (m) out to SITE_RADIUS (m), each wider
  // by one ratio; from up to about 150 km above the site the whole horizon lies on it.
  const PLANET_SEGMENTS = 96;
  const SITE_RADIUS = 1000e3, SITE_FIRST_RING = 5, SITE_RINGS = 40, SITE_SECTORS = 64;

  // How much of a vessel shows while it rides attached to another.
  const RIDING_OPACITY = 0.2;

  const COLOURS = { ground: 0xb86c40, body: 0x9aa3b2, shield: 0x8a4a22, cells: 0x2a4fb0, back: 0x8d8f96, skeleton: 0x39e0a0,
    leg: 0xcfd3da, nozzle: 0x5c6068, attach: 0x35d0ff, canopy: 0xf2f2f2, sun: 0xffd84a, earth: 0x4aa8ff };
