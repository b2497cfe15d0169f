// The heat shield (mesh "QUARN/quarn_htshld"): worn by the capsule on its +z face until the
// jettison, then a vessel of its own. A blunt shield 4 m across and 0.2 m deep: a spherical
// nose of 12 m radius that rounds into a toroidal shoulder at the rim, the rim at z = 0 where
// the backshell meets it, the nose at z = 0.2 where the shield vessel's touchdown points lie.
"use strict";

(() => {
  const RIM = 2.0;  // m: the shield vessel's size and the radius of its touchdown points
  const NOSE = 0.2;  // m: the nose, on the plane of the shield vessel's touchdown points
  const NOSE_RADIUS = 12;  // m: blunt, so that the lander's pads (r 1.08 m, z 0.11 m) stay inside
  const SHOULDER = 0.35;  // m: radius of the rounded edge
  const THICKNESS = 0.025;  // m: ablator and structure
  const CHAR = 0x4b3426, BACK = 0xb9b2a3, HEAT = 0xff7a30;
  const SHOCK = 0.18;  // m: how far ahead of the shield the hot shock layer stands

  // The outer profile [r, z] from the nose to the rim: the nose sphere, then the shoulder arc
  // tangent to it that ends on the rim. The two angles come from bisection on the rim's height.
  function outerProfile() {
    const centre = NOSE - NOSE_RADIUS;
    const solve = (a1) => {
      const a0 = Math.asin((RIM - SHOULDER * Math.sin(a1)) / (NOSE_RADIUS - SHOULDER));
      return { a0, z: centre + (NOSE_RADIUS - SHOULDER) * Math.cos(a0) + SHOULDER * Math.cos(a1) };
    };
    let lo = 0.01, hi = Math.PI / 2;  // the rim's height falls as the shoulder turns further
    for (let i = 0; i < 60; i++) {
      const mid = (lo + hi) / 2;
      if (solve(mid).z > 0) lo = mid; else hi = mid;
    }
    const a1 = (lo + hi) / 2, { a0 } = solve(a1);
    const pts = [];
    for (let i = 0; i <= 8; i++) {
      const a = (a0 * i) / 8;
      pts.push([NOSE_RADIUS * Math.sin(a), centre + NOSE_RADIUS * Math.cos(a)]);
    }
    const c = [(NOSE_RADIUS - SHOULDER) * Math.sin(a0), centre + (NOSE_RADIUS - SHOULDER) * Math.cos(a0)];
    for (let i = 1; i <= 6; i++) {
      const a = a0 + ((a1 - a0) * i) / 6;
      pts.push([c[0] + SHOULDER * Math.sin(a), c[1] + SHOULDER * Math.cos(a)]);
    }
    pts[pts.length - 1] = [RIM, 0];
    return pts;
  }

  // The shield, its outer face and its back, into one group of a mesh.
  QuarnModels.shape("heat shield", (mesh, group = -1) => {
    const part = mesh.group(group);
    const outer = outerProfile();
    part.lathe(outer, CHAR, { segments: 36 });
    // the back: the outer face moved back by the thickness, never behind the rim's plane
    const back = outer.slice().reverse().map(([r, z]) => [r, Math.max(0, z - THICKNESS)]);
    part.lathe(back, BACK, { segments: 36 });
    // the shock layer of entry: a shell ahead of the shield, wrapping past its rim
    const shock = outer.map(([r, z]) => [r * 1.06, z + SHOCK * (1 - 0.6 * (r / RIM) ** 2)]);
    shock.push([RIM * 1.2, -0.5]);
    part.lathe(shock, HEAT, { segments: 36, kind: "heat" });
    return part;
  });

  QuarnModels.mesh("QUARN/quarn_htshld", (mesh) => QuarnModels.use("heat shield", mesh));
})();
