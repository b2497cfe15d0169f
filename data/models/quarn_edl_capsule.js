// The entry capsule (class QUARN/quarn_edl_capsule), +z its heat-shield side. Its meshes:
//   0 "QUARN/quarn_bkshl"        the conical backshell, with the tripod that holds the lander
//   1 "QUARN/quarn_htshld"       the heat shield (quarn_htshld.js)
//   2 "QUARN/quarn_cap"          the cover of the parachute canister, hidden when the chute deploys
//   3 "QUARN/quarn_bkshl_chute"  the parachute: group 0 the canopy, group 1 its lines and riser,
//                                the two groups the chute's animations scale and tip over
// All four sit at the capsule's origin; the rim where backshell and shield meet is the plane
// z = 0 of the capsule's touchdown points, its front face when it lands without its shield.
"use strict";

(() => {
  const SHELL = 0xdcd6c8, SHELL_DARK = 0xa9a397, STRUT = 0x8d9199, CAN = 0xc4beb2;
  const GORE = [0xf3f1ec, 0xe0662a], LINE = 0xc9c6bd;

  // Backshell: from the rim (r 2 m) a 54-degree cone to the back plate, the canister behind it.
  const RIM = 2.0;
  const CONE_END = [0.86, -0.82];  // [r, z] where the cone meets the back plate
  const CANISTER = { r: 0.42, from: -0.9, to: -1.22 };
  const CAP = { r: 0.44, z: -1.22, depth: 0.1 };
  // The lander's attachment point "BS" at (0, 0, -0.1) is held by a tripod from the cone.
  const BS = -0.1;

  // the backshell's radius at z along its cone
  const coneRadius = (z) => RIM + ((CONE_END[0] - RIM) * (z - 0)) / CONE_END[1];

  QuarnModels.shape("backshell", (mesh, group = -1) => {
    const part = mesh.group(group);
    part.lathe([[RIM, 0], [RIM - 0.02, -0.04], CONE_END, [CANISTER.r + 0.06, CANISTER.from]], SHELL, { segments: 36 });
    // a darker band at the rim, where the shield's seal sits
    part.lathe([[RIM + 0.005, 0.001], [RIM - 0.017, -0.045]], SHELL_DARK, { segments: 36 });
    part.lathe([[CANISTER.r, CANISTER.from], [CANISTER.r, CANISTER.to]], CAN, { segments: 24 });
    // the tripod, on the azimuths of the lander's engine clusters (its +z is the capsule's +y)
    for (const az of [90, 210, 330]) {
      const a = (az * Math.PI) / 180, c = Math.cos(a), s = Math.sin(a);
      const zFoot = -0.62, rFoot = coneRadius(zFoot) - 0.05;
      part.tube([rFoot * c, rFoot * s, zFoot], [0.14 * c, 0.14 * s, BS - 0.03], 0.025, STRUT, { segments: 6 });
    }
    part.lathe([[0.16, BS - 0.03], [0.16, BS - 0.005], [0.1, BS - 0.005]], STRUT, { segments: 16 });
    return part;
  });

  QuarnModels.shape("canister cover", (mesh, group = -1) => {
    const part = mesh.group(group);
    const prof = [];
    for (let i = 0; i <= 6; i++) {
      const t = i / 6;
      prof.push([CAP.r * Math.cos((t * Math.PI) / 2), CAP.z - CAP.depth * Math.sin((t * Math.PI) / 2)]);
    }
    part.lathe(prof, CAN, { segments: 24 });
    return part;
  });

  // The parachute, fully open (the animations' state 0): a disk-gap-band canopy whose disk
  // projects the 24 m^2 the chute adds to the capsule's airfoils (2.77 m radius), trailing
  // 12 m behind the capsule on 16 lines from a confluence 3.8 m behind the canister.
  const CANOPY = { rim: 2.77, crown: -14.5, disk: 1.6, gap: 0.25, band: 0.6 };
  const CONFLUENCE = -5.0, LINES = 16;

  function canopy(part) {
    const sphere = (CANOPY.rim * CANOPY.rim + CANOPY.disk * CANOPY.disk) / (2 * CANOPY.disk);
    const centre = CANOPY.crown + sphere;
    const gores = LINES, arc = (Math.PI * 2) / gores;
    const bandTop = CANOPY.crown + CANOPY.disk + CANOPY.gap, bandEnd = bandTop + CANOPY.band;
    for (let g = 0; g < gores; g++) {
      const colour = GORE[g % 2];
      const disk = [];
      for (let i = 0; i <= 8; i++) {
        const r = (CANOPY.rim * i) / 8;
        disk.push([r, centre - Math.sqrt(sphere * sphere - r * r)]);
      }
      part.lathe(disk, colour, { segments: 2, phi: g * arc, arc, kind: "cloth" });
      part.lathe([[CANOPY.rim, bandTop], [CANOPY.rim, bandEnd]], GORE[(g + 1) % 2], { segments: 2, phi: g * arc, arc, kind: "cloth" });
    }
    return bandEnd;
  }

  QuarnModels.mesh("QUARN/quarn_bkshl", (mesh) => QuarnModels.use("backshell", mesh));
  QuarnModels.mesh("QUARN/quarn_cap", (mesh) => QuarnModels.use("canister cover", mesh));
  QuarnModels.mesh("QUARN/quarn_bkshl_chute", (mesh) => {
    const skirt = canopy(mesh.group(0));
    const pairs = [[[0, 0, CANISTER.to], [0, 0, CONFLUENCE]]];
    for (let i = 0; i < LINES; i++) {
      const a = ((i + 0.5) / LINES) * Math.PI * 2;
      pairs.push([[0, 0, CONFLUENCE], [CANOPY.rim * Math.sin(a), -CANOPY.rim * Math.cos(a), skirt]]);
    }
    mesh.group(1).lines(pairs, LINE);
  });
})();
