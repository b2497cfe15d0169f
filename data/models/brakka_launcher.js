// The launcher (class brakka_launcher, a host-native vessel with no mesh): a 50 m stage
// standing on its tail, +z up the stack. Its class file gives its size (25 m, half its length),
// its cross-section along z (19.6 m^2: a body 2.5 m in radius), four engines at the tail and
// three touchdown points 3 m out: the feet of three fins.
"use strict";

(() => {
  const WHITE = 0xeeeeea, BAND = 0x2b2d31, ENGINE = 0x5f646c, NOZZLE = 0x3a3b3f, FIN = 0xd8d8d2;

  QuarnModels.vessel("brakka_launcher", (mesh, geom) => {
    const part = mesh.group(-1);
    const radius = Math.sqrt(geom.cs[2] / Math.PI);
    const tail = geom.touchdown.length ? geom.touchdown[0][2] : -geom.size;
    const nose = tail + 2 * geom.size;
    const skirt = tail + 3;
    // body, a black band at the interstage, an ogive nose
    part.lathe([[radius * 0.88, skirt - 0.6], [radius, skirt], [radius, nose - 8]], WHITE, { segments: 40 });
    part.lathe([[radius + 0.01, tail + 0.55 * (nose - tail) - 0.8], [radius + 0.01, tail + 0.55 * (nose - tail) + 0.8]], BAND, { segments: 40 });
    const ogive = [];
    for (let i = 0; i <= 10; i++) {
      const t = i / 10;
      ogive.push([radius * Math.sqrt(1 - t * t), nose - 8 + 8 * t]);
    }
    part.lathe(ogive, WHITE, { segments: 40 });
    // engine section and a bell at each engine, its exit just above the tail's plane
    part.lathe([[radius * 0.88, skirt - 0.6], [radius * 0.7, tail + 1.4], [0, tail + 1.4]], ENGINE, { segments: 32 });
    for (const th of geom.thrusters) {
      const exit = [th.pos[0], th.pos[1], tail + 0.05];
      part.tube([th.pos[0], th.pos[1], tail + 1.4], exit, 0.2, NOZZLE, { r2: 0.55, segments: 16, capped: false });
    }
    // fins down to the touchdown points
    for (const td of geom.touchdown.slice(0, 3)) {
      const a = Math.atan2(td[1], td[0]), r = Math.hypot(td[0], td[1]);
      const out = [Math.cos(a), Math.sin(a), 0];
      const mid = radius + (r - radius) / 2;
      part.box([mid * out[0], mid * out[1], td[2] + 3], [r - radius + 0.2, 0.25, 6], FIN,
        { x: out, y: [-out[1], out[0], 0], z: [0, 0, 1] });
    }
  });
})();
