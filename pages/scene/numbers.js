// Numbers as the pages write them: never "-0.0" (a vessel at rest a hair below its datum reads
// 0.0), heights in m below a kilometre and in km above with fewer decimals as they grow.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.numbers = (() => {
  const fixed = (v, d) =>
    v === null || v === undefined || !Number.isFinite(v) ? "–" : (Math.abs(v) < 0.5 * 10 ** -d ? 0 : v).toFixed(d);
  const height = (h) => (!Number.isFinite(h) ? "–" : Math.abs(h) >= 1e5 ? `${fixed(h / 1000, 0)} km`
    : Math.abs(h) >= 1e4 ? `${fixed(h / 1000, 1)} km` : Math.abs(h) >= 1000 ? `${fixed(h / 1000, 2)} km` : `${fixed(h, 1)} m`);
  return { fixed, height };
})();
