// What the ground is made of, as numbers: a planet's surface albedo and the slopes of its
// craters at any point, from two tiles made once (a grain of smooth noise, and a field of
// craters with their heights' gradients) laid over the planet at a ladder of scales, from
// thousands of kilometres down to decimetres. A point is given in a map of the planet about
// an anchor (arc lengths east and north, m); a scale's detail fades out where the ground's
// sampling is too coarse to show it, so that nothing aliases.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.terrain = (() => {
  const GRAIN = 256, CRATER = 512;
  // tile periods (m): each tile holds detail from about 1/8 to 1/64 of its period (grain), or
  // craters from 1/85 to 1/4 of it across
  const GRAIN_PERIODS = [4e6, 7e5, 1.2e5, 2e4, 3.5e3, 600, 100, 18, 3.2];
  const CRATER_PERIODS = [2e6, 2.5e5, 3e4, 4e3, 500, 60, 8];
  const GRAIN_FINEST = 1 / 64, CRATER_FINEST = 6 / CRATER;
  // each scale turned its own way, so that the tiles' axes never line up
  const TURNS = GRAIN_PERIODS.map((_, i) => [Math.cos(0.7 + 1.9 * i), Math.sin(0.7 + 1.9 * i)]);

  // A seeded random sequence, so that every page makes the same planet.
  function random(seed) {
    let s = seed >>> 0 || 1;
    return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 4294967296);
  }

  // Tileable smooth noise, a few octaves, zero mean, about +-0.5.
  function grainTile() {
    const rand = random(11), out = new Float32Array(GRAIN * GRAIN);
    for (const [cells, amp] of [[8, 0.5], [16, 0.28], [32, 0.15], [64, 0.08]]) {
      const lattice = new Float32Array(cells * cells).map(() => rand() - 0.5);
      const step = GRAIN / cells;
      for (let y = 0; y < GRAIN; y++) {
        const fy = y / step, y0 = Math.floor(fy), ty = smooth(fy - y0);
        for (let x = 0; x < GRAIN; x++) {
          const fx = x / step, x0 = Math.floor(fx), tx = smooth(fx - x0);
          const at = (i, j) => lattice[((j % cells) * cells) + (i % cells)];
          const a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
          out[y * GRAIN + x] += amp * (a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty);
        }
      }
    }
    return out;
  }
  const smooth = (t) => t * t * (3 - 2 * t);

  // A tileable field of craters: the albedo each leaves (dark floors, bright rims and ejecta)
  // and the gradient of their heights (per unit of ground distance), sizes by a power law.
  function craterTile() {
    const rand = random(29), n = CRATER;
    const tone = new Float32Array(n * n), gx = new Float32Array(n * n), gy = new Float32Array(n * n);
    for (let k = 0; k < 260; k++) {
      const r = 3 * Math.pow(1 + rand() * 60, 0.9);  // texels, mostly small
      const cx = rand() * n, cy = rand() * n, reach = Math.ceil(2.2 * r);
      for (let y = Math.floor(cy - reach); y <= cy + reach; y++) {
        for (let x = Math.floor(cx - reach); x <= cx + reach; x++) {
          const dx = x - cx, dy = y - cy, d = Math.hypot(dx, dy), u = d / r;
          if (u > 2.2 || d < 1e-6) continue;
          const i = (((y % n) + n) % n) * n + (((x % n) + n) % n);
          // the profile's slope: a bowl (depth 0.35 r) to a rim at u = 1, ejecta falling away
          const e = Math.exp(-((u - 1) ** 2) / 0.04);
          const slope = (u < 1 ? 0.7 * u : 0) - 6 * (u - 1) * e;
          gx[i] += (slope * dx) / d;
          gy[i] += (slope * dy) / d;
          tone[i] += u < 0.9 ? -0.1 : 0.14 * e + 0.035 * (2.2 - u);
        }
      }
    }
    return { tone, gx, gy };
  }

  // Bilinear sample of a square tile at (u, v) in tile periods.
  function sample(tile, size, u, v) {
    const x = (u - Math.floor(u)) * size, y = (v - Math.floor(v)) * size;
    const x0 = Math.floor(x), y0 = Math.floor(y), tx = x - x0, ty = y - y0;
    const x1 = (x0 + 1) % size, y1 = (y0 + 1) % size;
    const a = tile[y0 * size + x0], b = tile[y0 * size + x1], c = tile[y1 * size + x0], d = tile[y1 * size + x1];
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
  }

  // An octave's weight where the ground is sampled every `cell` m: whole while its finest
  // detail spans three samples, gone at one.
  const weight = (finest, cell) => Math.min(1, Math.max(0, (finest / cell - 1) / 2));

  let tiles = null;
  // The surface at map point (x, y) (m), sampled every `cell` m: {tone (-1..1), sx, sy (the
  // ground's slope along x and y)}; `out` is filled and returned.
  function surface(x, y, cell, craters, out) {
    if (!tiles) tiles = { grain: grainTile(), crater: craterTile() };
    let tone = 0, sx = 0, sy = 0;
    for (let i = 0; i < GRAIN_PERIODS.length; i++) {
      const p = GRAIN_PERIODS[i], w = weight(p * GRAIN_FINEST, cell);
      if (w <= 0) break;
      const [c, s] = TURNS[i];
      tone += w * 1.1 * sample(tiles.grain, GRAIN, (c * x + s * y) / p + i * 0.31, (c * y - s * x) / p + i * 0.17);
    }
    if (craters > 0) {
      const t = tiles.crater;
      for (let i = 0; i < CRATER_PERIODS.length; i++) {
        const p = CRATER_PERIODS[i], w = weight(p * CRATER_FINEST, cell) * craters;
        if (w <= 0) break;
        const [c, s] = TURNS[TURNS.length - 1 - i];
        const u = (c * x + s * y) / p + i * 0.43, v = (c * y - s * x) / p + i * 0.29;
        tone += w * sample(t.tone, CRATER, u, v);
        // the tile's slope turned back into the map's axes
        const gu = sample(t.gx, CRATER, u, v), gv = sample(t.gy, CRATER, u, v);
        sx += w * (c * gu - s * gv);
        sy += w * (s * gu + c * gv);
      }
    }
    out.tone = Math.max(-1, Math.min(1, tone));
    out.sx = sx;
    out.sy = sy;
    return out;
  }

  return { surface };
})();
