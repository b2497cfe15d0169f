// The orbiter bus (class QUARN/quarn_bus). Mesh 0 "QUARN/quarn_bus": a box body 1.9 m square
// from its rear face (just ahead of the thrusters R9 to R12) to the capsule's canister, the
// main engine's bell at the rear, the attitude thrusters in pods at their set-up positions;
// groups 0 to 5 the six wing panels, folded flat against the sides between their hinges
// (the reference points of the wing animations) and spread by them; groups 12, 13 and 14 the
// high-gain dish, its feed and its yoke on a mast at the antenna's pivot. Mesh 1
// "QUARN/quarn_bkshl_stowed": the capsule as it rides ahead of the bus (its own shapes).
"use strict";

(() => {
  const FOIL = 0xc8a247, RADIATOR = 0xe4e4e0, FRAME = 0x8f949c, NOZZLE = 0x4a4c52;
  const CELLS = 0x1f3d8c, PANEL_BACK = 0xd2d2cc, DISH = 0xe9e7e2;
  const BODY = { half: 0.95, rear: -2.4, front: 0.875 };
  const PANEL = { width: 1.1, thickness: 0.012, tip: 3.4 };
  const DISH_R = 0.55, FOCAL = 0.385;

  // animations in the order the bus creates them, and the states at which the cells face -z
  // (spread, the array at rest) and the dish points along -z (out, elevation 0.34, azimuth 0)
  const ROTATION = 0, DEPLOY = 1, HGA_DEPLOY = 2, HGA_ELEVATION = 3, HGA_AZIMUTH = 4;
  const SPREAD = { [ROTATION]: 0, [DEPLOY]: 1 };
  const POINTING = { [HGA_DEPLOY]: 1, [HGA_ELEVATION]: 0.34, [HGA_AZIMUTH]: 0 };

  function body(part, geom) {
    const { half, rear, front } = BODY;
    const mid = (rear + front) / 2, len = front - rear;
    part.box([0, 0, mid], [2 * half, 2 * half, len], FOIL, { faces: [RADIATOR, RADIATOR, null, null, FRAME, FRAME] });
    // the adapter that held the capsule: struts from the front corners to a ring
    const ring = 0.72, zr = 1.3;
    for (const [sx, sy] of [[1, 1], [1, -1], [-1, 1], [-1, -1]]) {
      part.tube([sx * half * 0.9, sy * half * 0.9, front], [sx * ring * 0.7071, sy * ring * 0.7071, zr], 0.02, FRAME, { segments: 6 });
    }
    part.lathe([[ring, zr - 0.03], [ring, zr + 0.02]], FRAME, { segments: 32 });
    // thrusters: the main engine's bell to its exhaust, a small nozzle at each of the others,
    // the side ones in pods
    geom.thrusters.forEach((th, i) => {
      const out = new THREE.Vector3(...th.dir).negate();
      const exhaust = geom.plumes.find((p) => p.thruster === i);
      if (i === 0) {
        const exit = exhaust ? new THREE.Vector3(...exhaust.pos) : new THREE.Vector3(...th.pos).addScaledVector(out, 2.67);
        part.tube([0, 0, rear + 0.02], exit, 0.05, NOZZLE, { r2: 0.15, segments: 20, capped: false });
        return;
      }
      const p = new THREE.Vector3(...th.pos);
      part.tube(p.clone().addScaledVector(out, -0.04), p.clone().addScaledVector(out, 0.02), 0.008, NOZZLE, { r2: 0.018, segments: 8, capped: false });
      if (Math.abs(p.x) > half) part.box([Math.sign(p.x) * (half + 0.06), p.y, p.z], [0.12, 0.12, 0.16], FRAME);
      else part.box([p.x, p.y, rear - 0.03], [0.1, 0.1, 0.06], FRAME);
    });
    // the antenna's mast, up to its pivot
    const pivot = hgaPivot(geom);
    part.tube([pivot.x, half, pivot.z], [pivot.x, pivot.y - 0.1, pivot.z], 0.03, FRAME, { segments: 8 });
  }

  const hgaPivot = (geom) => new THREE.Vector3(...(geom.components.find((c) => c.anim === HGA_DEPLOY)?.ref ?? [0, 1.664, -1.952]));

  // A wing panel in its group: flat against the side between its hinge and the next one, its
  // cells on the face that looks along -z when the wings are spread.
  function panel(mesh, geom, comp, next) {
    const hinge = new THREE.Vector3(...comp.ref);
    const end = next ? new THREE.Vector3(...next.ref) : null;
    const side = Math.sign(hinge.x);
    const dz = end ? end.z - hinge.z : -Math.sign(comp.ref[2]) * PANEL.tip;
    // just outboard of its own hinge line, so that the folded panels stack without touching
    const x = hinge.x + side * (PANEL.thickness / 2 + 0.002);
    const group = comp.groups[0];
    const cells = QuarnScene.animation.restDirection(geom, comp.mesh, group, [0, 0, -1], SPREAD);
    const faces = cells.x > 0 ? [CELLS, PANEL_BACK] : [PANEL_BACK, CELLS];
    const part = mesh.group(group).box([x, 0, hinge.z + dz / 2], [PANEL.thickness, PANEL.width, Math.abs(dz)], PANEL_BACK,
      { faces: [...faces, FRAME, FRAME, FRAME, FRAME], role: "panel" });
    part.meta.cells = faces[0] === CELLS ? [1, 0, 0] : [-1, 0, 0];  // the face painted with cells, as modelled
  }

  function wings(mesh, geom) {
    const comps = geom.components;
    const children = (i) => comps.filter((c) => c.parent === i);
    comps.forEach((c, i) => {
      if (c.anim !== DEPLOY || !c.groups.length) return;
      panel(mesh, geom, c, children(i).find((k) => k.groups.length));
    });
  }

  // The dish just ahead of the pivot, opening along the direction that points along -z when
  // the antenna is out at elevation 0.34 and azimuth 0; its feed at the focus on three struts,
  // its yoke at the pivot.
  function dish(mesh, geom) {
    const comp = geom.components.find((c) => c.anim === HGA_AZIMUTH && c.groups.length);
    if (!comp) return;
    const [reflector, feed, yoke] = [comp.groups[0], comp.groups[1] ?? comp.groups[0], comp.groups[2] ?? comp.groups[0]];
    const pivot = hgaPivot(geom);
    const bore = QuarnScene.animation.restDirection(geom, comp.mesh, reflector, [0, 0, -1], POINTING);
    const vertex = pivot.clone().addScaledVector(bore, 0.12);
    const prof = [];
    for (let i = 0; i <= 8; i++) {
      const r = (DISH_R * i) / 8;
      prof.push([r, (r * r) / (4 * FOCAL)]);
    }
    mesh.group(reflector).lathe(prof, DISH, { at: vertex, axis: bore, segments: 32 });
    const focus = vertex.clone().addScaledVector(bore, FOCAL);
    const u = new THREE.Vector3().crossVectors(bore, Math.abs(bore.x) < 0.9 ? new THREE.Vector3(1, 0, 0) : new THREE.Vector3(0, 1, 0)).normalize();
    const v = new THREE.Vector3().crossVectors(bore, u);
    const rimAt = vertex.clone().addScaledVector(bore, (DISH_R * DISH_R) / (4 * FOCAL));
    for (let k = 0; k < 3; k++) {
      const a = (k * 2 * Math.PI) / 3;
      const rim = rimAt.clone().addScaledVector(u, DISH_R * Math.cos(a)).addScaledVector(v, DISH_R * Math.sin(a));
      mesh.group(feed).tube(rim, focus, 0.006, FRAME, { segments: 4 });
    }
    mesh.group(feed).tube(focus.clone().addScaledVector(bore, -0.05), focus, 0.03, FRAME, { r2: 0.05, segments: 10 });
    mesh.group(yoke).tube(pivot, vertex, 0.04, FRAME, { segments: 8 });
  }

  QuarnModels.mesh("QUARN/quarn_bus", (mesh, geom) => {
    body(mesh.group(-1), geom);
    wings(mesh, geom);
    dish(mesh, geom);
  });

  QuarnModels.mesh("QUARN/quarn_bkshl_stowed", (mesh) => {
    QuarnModels.use("backshell", mesh);
    QuarnModels.use("heat shield", mesh);
    QuarnModels.use("canister cover", mesh);
  });
})();
