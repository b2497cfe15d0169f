// The planet's ground, from orbit down to a person's height: one grid of rings about the point
// under the eye, on the true sphere, its rings spaced by how far they are from the eye (so that
// a cell covers about the same width on the screen at any height) and out to the horizon.
// Each vertex gets its colour here, in double precision: the terrain's albedo and crater slopes
// where it lies (terrain.js), the Sun on those slopes, the sky's light and the haze along the
// line of sight. The shaders only place the grid and paint it: software rendering cannot
// afford more per pixel, and nothing finer than the grid is ever drawn, so nothing shimmers.
//
// The ground stays a sphere: the host's ground is one, and a vessel at rest stands on it.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.Ground = (() => {
  const SECTORS = 96;
  const MAX_RINGS = 100;
  const CELL = (2 * Math.PI) / SECTORS;  // a cell's width per metre from the eye
  const DEPTH = 1.5;  // a cell's depth (along the line of sight) per width, where seen from above
  const MAX_STRETCH = 5;  // how much longer than wide a cell may be, far out where it lies flat on the screen
  const MAX_RING_ANGLE = 0.03;  // rad: the outline of a whole planet stays round
  const SLOPE = 0.6;  // how strongly the craters' slopes tilt the ground's normal

  const vertexShader = /* glsl */ `
    attribute vec3 colour;
    varying vec3 vColour;
    void main() {
      vColour = colour;
      gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    }
  `;
  const fragmentShader = /* glsl */ `
    varying vec3 vColour;
    void main() { gl_FragColor = vec4(vColour, 1.0); }
  `;

  class Ground {
    // look: the planet as the sky module describes it (radius, albedo, craters, air)
    constructor(look) {
      this.look = look;
      const n = MAX_RINGS * (SECTORS + 1);
      const g = new THREE.BufferGeometry();
      this.position = new THREE.BufferAttribute(new Float32Array(n * 3), 3);
      this.colour = new THREE.BufferAttribute(new Float32Array(n * 3), 3);
      for (const a of [this.position, this.colour]) a.setUsage(THREE.DynamicDrawUsage);
      g.setAttribute("position", this.position);
      g.setAttribute("colour", this.colour);
      // the cells the camera sees, drawn; the others left out (most of a ring is behind it)
      this.index = new THREE.BufferAttribute(new Uint16Array((MAX_RINGS - 1) * SECTORS * 6), 1);
      this.index.setUsage(THREE.DynamicDrawUsage);
      g.setIndex(this.index);
      this.needed = new Uint8Array(n);
      this.mesh = new THREE.Mesh(g, new THREE.ShaderMaterial({ vertexShader, fragmentShader }));
      this.mesh.frustumCulled = false;
      this.mesh.matrixAutoUpdate = false;
      const row = SECTORS + 1;
      this.cos = Float64Array.from({ length: row }, (_, j) => Math.cos((j * 2 * Math.PI) / SECTORS));
      this.sin = Float64Array.from({ length: row }, (_, j) => Math.sin((j * 2 * Math.PI) / SECTORS));
      this.rings = new Float64Array(MAX_RINGS);
      this.albedo = ["soil", "dark", "bright"].map((k) => new THREE.Color(look.albedo[k]));
      this.anchor = null;
      this.key = "";
      this.ringCount = 0;
    }

    // The map the terrain is laid on: arc lengths from a fixed point, so that every visit to a
    // place finds the same ground. Set once; the first eye's nadir unless given.
    setAnchor(point) {
      if (this.anchor) return;
      const a = new THREE.Vector3(...point).normalize();
      const f = QuarnScene.cameras.horizonFrame(a);
      this.anchor = { a, east: f.east, north: f.north };
    }
    // A unit vector's place in that map (m).
    mapOf(p) {
      const { a, east, north } = this.anchor;
      const c = Math.atan2(new THREE.Vector3().crossVectors(a, p).length(), a.dot(p)) * this.look.radius;
      const x = p.dot(east), y = p.dot(north), l = Math.hypot(x, y);
      return l > 0 ? [(c * x) / l, (c * y) / l] : [0, 0];
    }

    // Lays the grid under an eye at `eye` (host planet frame, m) and colours what `camera`
    // sees of it in the light. light: {sun (unit, host frame), sunLight, skyLight, haze (Colors)}
    update(eye, light, camera) {
      const R = this.look.radius;
      const e = new THREE.Vector3(...eye);
      const r = e.length(), up = e.clone().divideScalar(r);
      const h = Math.max(r - R, 0.05);
      if (!this.anchor) this.setAnchor(eye);
      const key = [...eye, ...light.sun.toArray(), light.sunLight.r, light.skyLight.r,
        ...camera.matrixWorld.elements, camera.projectionMatrix.elements[0], camera.near].join();
      if (key === this.key) return;
      this.key = key;
      const { east, north } = QuarnScene.cameras.horizonFrame(e);
      // rings out to the horizon, and a little past it so that its edge never shows
      const horizon = r > R ? R * Math.acos(Math.min(1, R / r)) : 0;
      const far = Math.min(Math.PI * R * 0.999, horizon * 1.02 + 50);
      const rings = this.rings;
      let k = 0, s = CELL * h * 0.5;
      rings[k++] = 0;
      while (k < MAX_RINGS - 1 && s < far) {
        rings[k++] = s;
        const d = Math.sqrt(h * h + s * s);
        s += Math.min(CELL * d * Math.min(MAX_STRETCH, Math.max(DEPTH, d / (4 * h))), R * MAX_RING_ANGLE);
      }
      rings[k++] = far;
      this.ringCount = k;
      const nadir = up.clone().multiplyScalar(R);
      this.mesh.matrix.makeTranslation(nadir.x, nadir.y, nadir.z);
      this.mesh.updateMatrixWorld(true);
      this.nadir = nadir;
      const row = SECTORS + 1, pos = this.position.array;
      this.place(k, up, east, north);
      const cells = this.cull(k, camera);

      // the map about the anchor, near the nadir: where the nadir lies and how east and north
      // turn in it (by differences of a metre either way)
      const at = (p) => this.mapOf(p.clone().normalize());
      const m0 = at(nadir), me = at(nadir.clone().addScaledVector(east, 1)), mn = at(nadir.clone().addScaledVector(north, 1));
      const J = [me[0] - m0[0], mn[0] - m0[0], me[1] - m0[1], mn[1] - m0[1]];

      const look = this.look, air = look.air, [soil, dark, bright] = this.albedo;
      const sun = light.sun, sl = light.sunLight, sky = light.skyLight;
      // the haze toward each sector: the sky's colour just over the horizon that way
      const hazes = Array.from({ length: SECTORS + 1 }, (_, j) => light.haze(east.clone().multiplyScalar(this.cos[j]).addScaledVector(north, this.sin[j])));
      const col = this.colour.array;
      const eyeRel = e.clone().sub(nadir);
      const pathScale = air.scaleHeight * (1 - Math.exp(-Math.max(h, 1) / air.scaleHeight)) / Math.max(h, 1);
      const surf = { tone: 0, sx: 0, sy: 0 };
      const upv = new THREE.Vector3(), n = new THREE.Vector3();
      const sunUpE = sun.dot(east), sunUpN = sun.dot(north), sunUpU = sun.dot(up);
      for (let ring = 0; ring < k; ring++) {
        const sr = rings[ring], th = sr / R, ct = Math.cos(th), st = Math.sin(th);
        const cell = Math.max(CELL * Math.sqrt(h * h + sr * sr), 0.01);
        for (let j = 0; j < row; j++) {
          const i = ring * row + j;
          if (!this.needed[i]) continue;
          const c = this.cos[j], s_ = this.sin[j];
          // the terrain there, in the map about the anchor
          const lx = sr * c, ly = sr * s_;
          QuarnScene.terrain.surface(m0[0] + J[0] * lx + J[1] * ly, m0[1] + J[2] * lx + J[3] * ly, cell, look.craters, surf);
          const t = surf.tone;
          const base = t < 0 ? dark : bright, f = Math.abs(t);
          const ar = soil.r + (base.r - soil.r) * f, ag = soil.g + (base.g - soil.g) * f, ab = soil.b + (base.b - soil.b) * f;
          // the ground's normal: its vertical there, tilted against the slope (map to east, north)
          upv.set(up.x * ct + (east.x * c + north.x * s_) * st, up.y * ct + (east.y * c + north.y * s_) * st,
            up.z * ct + (east.z * c + north.z * s_) * st);
          const ge = J[0] * surf.sx + J[2] * surf.sy, gn = J[1] * surf.sx + J[3] * surf.sy;
          n.copy(upv).addScaledVector(east, -SLOPE * ge).addScaledVector(north, -SLOPE * gn).normalize();
          const sunHere = sunUpU * ct + (sunUpE * c + sunUpN * s_) * st;  // the Sun's height over this point's horizon
          const lit = Math.max(0, n.dot(sun)) * smoothstep(-0.02, 0.03, sunHere);
          const skyPart = 0.75 + 0.25 * n.dot(upv);
          // haze: the air along the line of sight, denser the lower it runs
          const dist = Math.hypot(eyeRel.x - pos[i * 3], eyeRel.y - pos[i * 3 + 1], eyeRel.z - pos[i * 3 + 2]);
          const fog = 1 - Math.exp(-air.density * dist * pathScale);
          const haze = hazes[j];
          col[i * 3] = ar * (sl.r * lit + sky.r * skyPart) * (1 - fog) + haze.r * fog;
          col[i * 3 + 1] = ag * (sl.g * lit + sky.g * skyPart) * (1 - fog) + haze.g * fog;
          col[i * 3 + 2] = ab * (sl.b * lit + sky.b * skyPart) * (1 - fog) + haze.b * fog;
        }
      }
      this.position.needsUpdate = true;
      this.colour.needsUpdate = true;
      this.index.needsUpdate = true;
      this.mesh.geometry.setDrawRange(0, cells * 6);
    }

    // Every vertex of the first k rings, relative to the nadir (without the loss of 1 - cos at
    // small angles).
    place(k, up, east, north) {
      const R = this.look.radius, row = SECTORS + 1, pos = this.position.array;
      for (let ring = 0; ring < k; ring++) {
        const th = this.rings[ring] / R, st = R * Math.sin(th), drop = -2 * R * Math.sin(0.5 * th) ** 2;
        for (let j = 0; j < row; j++) {
          const i = (ring * row + j) * 3, c = this.cos[j], s = this.sin[j];
          pos[i] = up.x * drop + (east.x * c + north.x * s) * st;
          pos[i + 1] = up.y * drop + (east.y * c + north.y * s) * st;
          pos[i + 2] = up.z * drop + (east.z * c + north.z * s) * st;
        }
      }
    }

    // The cells of the first k rings that the camera may see, into the index; marks their
    // vertices as needed. Returns how many.
    cull(k, camera) {
      const frustum = new THREE.Frustum().setFromProjectionMatrix(new THREE.Matrix4()
        .multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse).multiply(this.mesh.matrixWorld));
      const row = SECTORS + 1, pos = this.position.array, idx = this.index.array;
      const sphere = new THREE.Sphere(), p = new THREE.Vector3();
      this.needed.fill(0);
      let cells = 0;
      for (let ring = 0; ring < k - 1; ring++) {
        for (let j = 0; j < SECTORS; j++) {
          const a = ring * row + j, b = a + 1, c = a + row, d = c + 1;
          // the cell's bounding sphere: about its far corners' middle
          sphere.center.set((pos[b * 3] + pos[c * 3]) / 2, (pos[b * 3 + 1] + pos[c * 3 + 1]) / 2, (pos[b * 3 + 2] + pos[c * 3 + 2]) / 2);
          let r2 = 0;
          for (const v of [a, b, c, d]) r2 = Math.max(r2, p.set(pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]).distanceToSquared(sphere.center));
          sphere.radius = Math.sqrt(r2) * 1.01 + 0.01;
          if (!frustum.intersectsSphere(sphere)) continue;
          idx.set([a, c, b, b, c, d], cells * 6);
          cells++;
          this.needed[a] = this.needed[b] = this.needed[c] = this.needed[d] = 1;
        }
      }
      return cells;
    }
  }

  function smoothstep(a, b, x) {
    const t = Math.min(1, Math.max(0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
  }

  return Ground;
})();
