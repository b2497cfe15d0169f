// The launch tower (class brakkatower, mesh "Brakka24/BrakkaTower"): a mobile service tower
// that stands beside the launcher and rolls 140 m back along +z on its rails (the travel
// moves every group of its mesh). Its origin is 37 m above the ground (its touchdown points),
// the launcher stands at x = 0, z = -8 under the pad point. The tower is a lattice 12 m square
// and 60 m tall (its size) behind the launcher on a U-shaped base open toward it; each of its
// nine sections is a walkway on the tower's face with two arms that embrace the launcher,
// hinged at x = +-5 m, z = -5.3 m (the leaves' reference points), swinging out as they open.
// What stays when the tower rolls away belongs to the class, not the mesh: the pad, its flame
// trench (through the emitters' positions) and the rails.
"use strict";

(() => {
  const STEEL = 0xb7bcc3, GIRDER = 0x9097a0, DECK = 0x737a84, ARM = 0xd8892f, BASE = 0x5a6069;
  const CONCRETE = 0xa7a49c, TRENCH = 0x3b3a38, RAIL = 0x4d4f53;
  const GROUND = -37, RAIL_TOP = 0.16;
  const TOWER = { x: 6, front: -4.5, back: 7.5, bottom: -35.5, top: 23, bay: 6 };
  const HINGE = { x: 5, z: -5.3 };
  const ARM_INNER = 2.8, ARM_END = -11.2;  // the launcher is 2.5 m in radius, at z = -8
  // each section's height (m, tower frame), chosen so that its lowest position stays clear of
  // the base: ET1 to ET9
  const LEVELS = [10, 4.5, -1, -6.5, -12, -17.5, -28, -32, -23];

  function lattice(part) {
    const { x, front, back, bottom, top, bay } = TOWER;
    const corners = [[-x, front], [x, front], [x, back], [-x, back]];
    for (const [cx, cz] of corners) part.beam([cx, bottom, cz], [cx, top, cz], 0.9, STEEL);
    for (let y = bottom + bay; y <= top + 1e-9; y += bay) {
      for (let k = 0; k < 4; k++) {
        const [ax, az] = corners[k], [bx, bz] = corners[(k + 1) % 4];
        part.beam([ax, y, az], [bx, y, bz], 0.5, GIRDER);
        // cross braces on every face but the front, where the sections are
        if (k === 0) continue;
        part.beam([ax, y - bay, az], [bx, y, bz], 0.25, GIRDER);
        part.beam([bx, y - bay, bz], [ax, y, az], 0.25, GIRDER);
      }
    }
    // roof and a jib reaching over the launcher's nose
    part.box([0, top + 0.3, (front + back) / 2], [2 * x + 1, 0.6, back - front + 1], DECK);
    part.beam([0, top + 0.6, back - 2], [0, top + 0.6, -10], 0.7, ARM);
    part.beam([0, top + 6, back - 2], [0, top + 0.6, -10], 0.3, GIRDER);
    part.beam([0, top + 0.6, back - 2], [0, top + 6, back - 2], 0.5, GIRDER);
  }

  // the base the tower rolls on: two side trucks and a rear beam, open toward the launcher
  function base(part) {
    for (const sx of [-10, 10]) {
      part.box([sx, GROUND + 1.45, 0], [2, 1.5, 22], BASE);
      // wheels on the rails
      for (let z = -9; z <= 9; z += 3) part.tube([sx - 0.8, GROUND + RAIL_TOP + 0.5, z], [sx + 0.8, GROUND + RAIL_TOP + 0.5, z], 0.5, RAIL, { segments: 12 });
      part.beam([sx, GROUND + 2, TOWER.front], [Math.sign(sx) * TOWER.x, TOWER.bottom + 1.5, TOWER.front], 0.7, BASE);
      part.beam([sx, GROUND + 2, TOWER.back], [Math.sign(sx) * TOWER.x, TOWER.bottom + 1.5, TOWER.back], 0.7, BASE);
    }
    part.box([0, GROUND + 1.45, 9], [22, 1.5, 2], BASE);
    part.box([0, TOWER.bottom - 0.25, (TOWER.front + TOWER.back) / 2], [2 * TOWER.x + 1, 0.6, TOWER.back - TOWER.front + 1], DECK);
  }

  // A section: its walkway on the tower's face and the posts the arms hang on.
  function section(part, y) {
    part.box([0, y, (HINGE.z + TOWER.front) / 2], [2 * HINGE.x + 1, 0.4, TOWER.front - HINGE.z + 0.4], DECK);
    for (const sx of [-1, 1]) part.tube([sx * HINGE.x, y - 0.2, HINGE.z], [sx * HINGE.x, y + 1.2, HINGE.z], 0.15, STEEL, { segments: 8 });
  }
  // An arm: a platform from its hinge along -z beside the launcher, with a rail on its outer edge.
  function arm(part, y, side) {
    const inner = side * ARM_INNER, outer = side * (HINGE.x + 0.3);
    part.box([(inner + outer) / 2, y, (HINGE.z + ARM_END) / 2], [Math.abs(outer - inner), 0.4, HINGE.z - ARM_END], ARM);
    part.box([outer - side * 0.05, y + 0.6, (HINGE.z + ARM_END) / 2], [0.1, 0.8, HINGE.z - ARM_END], GIRDER);
  }

  QuarnModels.mesh("Brakka24/BrakkaTower", (mesh, geom) => {
    // the travel's own groups carry the structure; the sections' and leaves' groups their parts
    const travel = geom.components.find((c) => c.type === "translate" && c.parent < 0);
    const sections = geom.components.filter((c) => travel && c.parent === geom.components.indexOf(travel));
    lattice(mesh.group(travel ? travel.groups[0] : -1));
    base(mesh.group(travel && travel.groups.length > 1 ? travel.groups[1] : -1));
    sections.forEach((s, k) => {
      const y = LEVELS[k] ?? TOWER.bottom + 6 * (k + 1);
      section(mesh.group(s.groups[0]), y);
      const index = geom.components.indexOf(s);
      for (const leaf of geom.components.filter((c) => c.parent === index && c.type === "rotate")) {
        arm(mesh.group(leaf.groups[0]), y, Math.sign(leaf.ref[0]) || 1);
      }
    });
  });

  QuarnModels.vessel("brakkatower", (mesh, geom) => {
    const part = mesh.group(-1);
    // the pad's apron, flush on the ground, and the flame trench along the emitters
    part.lathe([[0, GROUND + 0.04], [34, GROUND + 0.04], [34.5, GROUND]], CONCRETE, { axis: [0, 1, 0], segments: 48 });
    const xs = geom.thrusters.map((t) => t.pos[0]), z = geom.thrusters.length ? geom.thrusters[0].pos[2] : -6;
    if (xs.length) part.box([(Math.min(...xs) + Math.max(...xs)) / 2, GROUND + 0.055, z], [Math.max(...xs) - Math.min(...xs) + 4, 0.01, 5], TRENCH);
    // the rails the tower rolls on, out to where its travel ends
    for (const sx of [-10, 10]) part.box([sx, GROUND + RAIL_TOP / 2, 75], [0.6, RAIL_TOP, 170], RAIL);
  });
})();
