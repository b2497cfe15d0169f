// The lander (class QUARN/quarn_vlqn, mesh "QUARN/quarn_lander"), standing on its -y side: a
// deck on three short legs with an engine cluster of three nozzles at each corner. The set-up
// fixes its frame: the clusters on the unit circle at y = 0, the plumes leaving at y = -0.1,
// the touchdown points at y = -0.1 under the clusters, and the attachment point "BS" at
// (0, 0.11, 0) on top, by which the capsule holds it upside down inside its shell.
"use strict";

(() => {
  const FOIL = 0xc9a24a, FRAME = 0x9aa0a8, TANK = 0xd8d8d4, NOZZLE = 0x3e3f44, PAD = 0xb8bcc4, BOX = 0x6f7480;
  const DECK = { top: 0.11, thickness: 0.06, corner: 0.97, edge: 0.62 };
  const TANK_R = 0.153;  // three tanks of 15 l: the 45 kg of hydrazine
  const PAD_R = 0.07, PAD_T = 0.02;

  // (x, z) at radius r and azimuth a (radians from +z toward +x)
  const at = (r, a, y) => [r * Math.sin(a), y, r * Math.cos(a)];

  QuarnModels.mesh("QUARN/quarn_lander", (mesh, geom) => {
    const part = mesh.group(-1);
    // the deck: corners toward the clusters, edges drawn in between them
    const outline = [];
    const clusters = geom.thrusters.map((th) => Math.atan2(th.pos[0], th.pos[2]));
    const corners = clusters.length ? clusters : [0, (2 * Math.PI) / 3, (4 * Math.PI) / 3];
    for (let k = 0; k < 3; k++) {
      const a = corners[k];
      for (const d of [-0.22, 0.22]) outline.push([DECK.corner * Math.sin(a + d), DECK.corner * Math.cos(a + d)]);
      const mid = a + Math.PI / 3;
      outline.push([DECK.edge * Math.sin(mid), DECK.edge * Math.cos(mid)]);
    }
    // the slab's outline is in the x-z plane, its thickness along y
    part.slab(outline.map(([x, z]) => [x, z]), DECK.thickness, FOIL,
      { at: [0, DECK.top - DECK.thickness / 2, 0], u: [1, 0, 0], v: [0, 0, 1] });
    // the separation ring the capsule holds, flush with the deck's top
    part.tube([0, DECK.top - 0.02, 0], [0, DECK.top, 0], 0.13, FRAME, { segments: 16 });
    // tanks between the clusters, an avionics box on the side of cluster 1
    for (let k = 0; k < 3; k++) {
      part.sphere(at(0.45, corners[k] + Math.PI / 3, DECK.top + TANK_R), TANK_R, TANK, { segments: 14 });
    }
    part.box([0, DECK.top + 0.08, 0.32], [0.34, 0.16, 0.2], BOX);
    // engine clusters: a housing under each corner and a nozzle for each plume
    geom.thrusters.forEach((th) => {
      const a = Math.atan2(th.pos[0], th.pos[2]), r = Math.hypot(th.pos[0], th.pos[2]);
      part.box(at(r - 0.1, a, 0.02), [0.34, 0.06, 0.16], FRAME, { x: [Math.cos(a), 0, -Math.sin(a)], z: [Math.sin(a), 0, Math.cos(a)] });
    });
    for (const p of geom.plumes) {
      if (p.thruster < 0) continue;
      const exit = new THREE.Vector3(...p.pos).addScaledVector(new THREE.Vector3(...p.dir), -0.01);
      const throat = exit.clone().addScaledVector(new THREE.Vector3(...p.dir), -0.09);
      part.tube(throat, exit, 0.014, NOZZLE, { r2: 0.034, segments: 10, capped: false });
    }
    // legs: two struts from the deck's underside to a pad on each touchdown point
    for (const td of geom.touchdown.slice(0, 3)) {
      const a = Math.atan2(td[0], td[2]);
      const foot = [td[0], td[1] + PAD_T, td[2]];
      for (const d of [-0.2, 0.2]) {
        part.tube(at(0.78, a + d, DECK.top - DECK.thickness), foot, 0.018, FRAME, { segments: 6, role: "leg" });
      }
      part.tube([td[0], td[1], td[2]], foot, PAD_R, PAD, { segments: 14, role: "leg" });
    }
  });
})();
