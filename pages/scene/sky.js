// The air and what lights the scene: a sky whose colour follows the height of the eye and the
// Sun's elevation (a planet's daytime sky near the ground, its twilight, a thin bright limb
// seen from orbit, black above the air), stars where the sky is dark, the Sun's disc, and the
// light the Sun and the sky give the ground and the vessels at the eye's place.
//
// The air is one exponential layer of a planet's own scale height and vertical optical depth;
// its colours are the planet's (Mars: butterscotch dust that reddens the sunlight and turns
// blue about the Sun; the Earth: blue air).
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.sky = (() => {
  // What the scene needs to know of a planet beyond its radius: its ground's albedos, whether
  // craters mark it, its air (scale height; the vertical optical depth that dims the Sun, per
  // colour by `extinction`; the depth that makes the sky's glow; the haze per metre at the
  // ground) and the colours of that air.
  const PLANETS = {
    Mars: {
      albedo: { soil: 0xb0704a, dark: 0x5c4032, bright: 0xd29a6c }, craters: 1,
      air: { scaleHeight: 11.1e3, depth: 0.6, glow: 3, density: 5e-5 },
      colours: { day: 0xd9a877, zenith: 0x9a6a4c, glow: 0xa9c4e8, extinction: [0.75, 1.0, 1.45] },
    },
    Earth: {
      albedo: { soil: 0x6f7552, dark: 0x3d5232, bright: 0xcfc6a6 }, craters: 0,
      air: { scaleHeight: 8.5e3, depth: 0.15, glow: 2, density: 3e-5 },
      colours: { day: 0xb9d3f2, zenith: 0x4f86d6, glow: 0xfff2dc, extinction: [0.6, 1.0, 2.2] },
    },
  };
  const AIRLESS = {
    albedo: { soil: 0x8a8580, dark: 0x55524f, bright: 0xb5b0aa }, craters: 1,
    air: { scaleHeight: 1, depth: 0, glow: 0, density: 0 },
    colours: { day: 0, zenith: 0, glow: 0, extinction: [1, 1, 1] },
  };
  // The Sun's light on a surface facing it, and what the night leaves to see by: a moonless
  // night brightened, as an eye used to the dark would see it, so that shapes stay legible.
  // (Colours are display values, and light adds in them: see scene.js.)
  const SUN = 1.05, NIGHT = [0.2, 0.22, 0.3];

  function planetLook(planet) {
    const p = PLANETS[planet.name] || AIRLESS;
    return { ...p, radius: planet.radius, name: planet.name };
  }

  // How much air a ray crosses, in vertical optical depths at the ground: from a point at
  // height h toward direction cosine mu (of the local vertical), out to space; a ray that
  // dips below the horizon counts down to its lowest point and up again (Chapman's grazing
  // path). The sky's shader has the same.
  function airPath(h, mu, R, H) {
    if (H <= 1) return 0;
    // soft: 1 / (0 + soft) is the air along a level ray, half of a grazing ray's
    const r = R + Math.max(h, 0), soft = Math.sqrt((2 * H) / (Math.PI * r));
    if (mu >= 0) return Math.exp(-Math.max(h, 0) / H) / (mu + soft);
    const low = r * Math.sqrt(1 - mu * mu) - R;
    return Math.exp(-Math.max(low, 0) / H) * Math.sqrt((2 * Math.PI * (R + Math.max(low, 0))) / H) -
      Math.exp(-Math.max(h, 0) / H) / (-mu + soft);
  }

  // The sky's colour seen from height h toward v (unit, host frame; up the local vertical):
  // the air's glow along the ray, lit where the Sun is up at the ray's lowest point, with the
  // light scattered forward about the Sun. The sky's shader has the same.
  function skyColour(look, h, up, v, sun, out) {
    const R = look.radius, { scaleHeight: H, glow } = look.air, c = look.colour;
    const mu = v.dot(up), r = R + h;
    const at = mu >= 0 ? up : up.clone().multiplyScalar(r).addScaledVector(v, -r * mu).normalize();
    const lit = smoothstep(-0.3, 0.12, at.dot(sun));
    const amount = 1 - Math.exp(-glow * airPath(h, mu, R, H));
    const cosSun = v.dot(sun);
    const k = Math.min(1, Math.max(0, mu)) * Math.exp(-h / H);
    const aureole = 0.8 * Math.exp((cosSun - 1) * 12) + 0.1 * Math.exp((cosSun - 1) * 2.5);
    const f = amount * lit;
    return out.setRGB(f * ((c.day.r + (c.zenith.r - c.day.r) * k) * 0.8 + c.glow.r * aureole),
      f * ((c.day.g + (c.zenith.g - c.day.g) * k) * 0.8 + c.glow.g * aureole),
      f * ((c.day.b + (c.zenith.b - c.day.b) * k) * 0.8 + c.glow.b * aureole));
  }

  // The light where the eye is: {sun (unit), sunLight, skyLight, haze(dir) (the sky's colour
  // just over the horizon toward a host direction), sky (brightness 0..1), sunUp (sine of the
  // Sun's elevation), sunVisible, height}.
  function lightAt(look, eye, sun) {
    const R = look.radius, { scaleHeight: H, depth, glow } = look.air;
    if (!look.colour) look.colour = { day: new THREE.Color(look.colours.day), zenith: new THREE.Color(look.colours.zenith), glow: new THREE.Color(look.colours.glow) };
    const up = eye.clone().normalize();
    const h = Math.max(eye.length() - R, 0);
    const s = sun.clone().normalize();
    const sunUp = s.dot(up);
    // the Sun is behind the planet when the ray toward it meets the ground
    const dip = eye.length() > R ? -Math.sqrt(1 - (R / eye.length()) ** 2) : 0;
    const sunVisible = sunUp > dip - 0.004;
    const tau = depth * airPath(h, sunUp, R, H);
    const ext = look.colours.extinction;
    const sunLight = new THREE.Color(0, 0, 0);
    if (sunVisible) sunLight.setRGB(Math.exp(-tau * ext[0]), Math.exp(-tau * ext[1]), Math.exp(-tau * ext[2])).multiplyScalar(SUN);
    // the sky's brightness: lit air above the eye, fading through twilight
    const sky = (1 - Math.exp(-glow * Math.exp(-h / H))) * smoothstep(-0.3, 0.12, sunUp);
    const skyLight = new THREE.Color(look.colours.day).multiplyScalar(0.45 * sky).add(new THREE.Color(...NIGHT).multiplyScalar(1 - sky));
    const lift = dip + Math.sin(0.02);  // just over the horizon (dip: its sine, below zero)
    const haze = (dir) => {
      const flat = dir.clone().addScaledVector(up, -dir.dot(up)).normalize();
      return skyColour(look, h, up, flat.multiplyScalar(Math.sqrt(1 - lift * lift)).addScaledVector(up, lift), s, new THREE.Color());
    };
    return { sun: s, sunLight, skyLight, haze, sky, sunUp, sunVisible, height: h };
  }

  function smoothstep(a, b, x) {
    const t = Math.min(1, Math.max(0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
  }

  // The dome covers the sky only down to just below the horizon, as seen from the eye: the
  // pixels the ground covers are never shaded twice. Its vertices: azimuth and a band from
  // the lowest elevation up to the zenith, closer together near the horizon.
  const AZIMUTHS = 32, BANDS = 24;
  const skyVertex = /* glsl */ `
    attribute vec2 cap;     // azimuth (rad), band (0 at the lowest elevation, 1 at the zenith)
    uniform vec3 up, east, north;  // the eye's local frame (host frame)
    uniform float lowest;   // rad: the dome's lowest elevation
    uniform float horizon;  // rad: the horizon's elevation (below zero above the ground)
    uniform vec3 sun;
    uniform float height, radius, scaleHeight, glowDepth;
    uniform vec3 day, zenith, glow;
    varying vec3 vColour;
    float airPath(float h, float mu) {
      float r = radius + max(h, 0.0), soft = sqrt(2.0 * scaleHeight / (3.14159265 * r));
      if (mu >= 0.0) return exp(-max(h, 0.0) / scaleHeight) / (mu + soft);
      float low = r * sqrt(1.0 - mu * mu) - radius;
      return exp(-max(low, 0.0) / scaleHeight) * sqrt(6.2831853 * (radius + max(low, 0.0)) / scaleHeight)
           - exp(-max(h, 0.0) / scaleHeight) / (-mu + soft);
    }
    void main() {
      // two thirds of the bands from the lowest elevation to a little over the horizon, where the
      // sky's colour changes fastest (a thin limb seen from orbit), the rest up to the zenith
      float knee = horizon + 0.12;
      float el = cap.y < 0.66 ? mix(lowest, knee, cap.y / 0.66) : mix(knee, 1.5707963, pow((cap.y - 0.66) / 0.34, 1.5));
      vec3 v = cos(el) * (cos(cap.x) * east + sin(cap.x) * north) + sin(el) * up;
      float mu = dot(v, up);
      // where along this ray the air is: the eye's place looking up, the lowest point of a
      // ray that dips toward the limb; the Sun's height there decides whether it is lit
      float r = radius + height;
      vec3 at = mu >= 0.0 ? up : normalize(up * r - v * (r * mu));
      float sunThere = dot(at, sun);
      float lit = smoothstep(-0.3, 0.12, sunThere);
      float tau = glowDepth * airPath(height, mu);
      float amount = 1.0 - exp(-tau);
      float cosSun = dot(v, sun);
      vec3 base = mix(day, zenith, clamp(mu, 0.0, 1.0) * exp(-height / scaleHeight));  // as skyColour() in JS
      // the light scattered forward about the Sun, bluer in a dusty sky low in the day
      vec3 aureole = glow * (0.8 * exp((cosSun - 1.0) * 12.0) + 0.1 * exp((cosSun - 1.0) * 2.5));
      vColour = amount * lit * (base * 0.8 + aureole);
      vec4 p = projectionMatrix * modelViewMatrix * vec4(v, 1.0);
      // just short of the far plane: it shows only where nothing else is drawn (on it, rounding
      // might clip it away)
      gl_Position = vec4(p.xy, p.w * 0.9999999, p.w);
    }
  `;
  const skyFragment = /* glsl */ `
    varying vec3 vColour;
    void main() { gl_FragColor = vec4(vColour, 1.0); }
  `;
  const starVertex = /* glsl */ `
    attribute float bright;
    uniform float show;
    varying float vBright;
    void main() {
      vBright = bright * show;
      vec4 p = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
      gl_Position = vec4(p.xy, p.w * 0.9999999, p.w);
      gl_PointSize = bright > 0.8 ? 2.0 : 1.0;
    }
  `;
  const starFragment = /* glsl */ `
    varying float vBright;
    void main() { gl_FragColor = vec4(vec3(vBright), 1.0); }
  `;

  class Sky {
    constructor(look) {
      this.look = look;
      this.uniforms = {
        up: { value: new THREE.Vector3(0, 1, 0) }, east: { value: new THREE.Vector3(1, 0, 0) },
        north: { value: new THREE.Vector3(0, 0, 1) }, lowest: { value: -0.1 }, horizon: { value: 0 },
        sun: { value: new THREE.Vector3(0, 1, 0) },
        height: { value: 0 }, radius: { value: look.radius }, scaleHeight: { value: look.air.scaleHeight },
        glowDepth: { value: look.air.glow },
        day: { value: new THREE.Color(look.colours.day) }, zenith: { value: new THREE.Color(look.colours.zenith) },
        glow: { value: new THREE.Color(look.colours.glow) },
      };
      this.group = new THREE.Group();
      this.group.matrixAutoUpdate = false;
      const dome = new THREE.Mesh(capGeometry(),
        new THREE.ShaderMaterial({ vertexShader: skyVertex, fragmentShader: skyFragment, uniforms: this.uniforms,
          side: THREE.DoubleSide, depthWrite: false }));
      dome.renderOrder = 1000;  // after everything opaque: only the pixels left over are shaded
      dome.frustumCulled = false;
      this.group.add(dome);
      this.stars = stars();
      this.group.add(this.stars);
      this.sunDisc = new THREE.Mesh(new THREE.SphereGeometry(1, 16, 8),
        new THREE.MeshBasicMaterial({ color: 0xfff6e0, depthWrite: false }));
      this.sunDisc.renderOrder = 1001;
      this.sunDisc.frustumCulled = false;
      this.group.add(this.sunDisc);
    }

    // Centres the sky on the eye (host planet frame) and sets its colours from the light there.
    update(eye, light, far) {
      this.group.matrix.makeTranslation(eye.x, eye.y, eye.z);
      this.group.matrixWorldNeedsUpdate = true;
      const f = QuarnScene.cameras.horizonFrame(eye);
      this.uniforms.up.value.copy(f.up);
      this.uniforms.east.value.copy(f.east);
      this.uniforms.north.value.copy(f.north);
      // down to a little below the horizon, to fill what the facets of the far ground leave
      const R = this.look.radius, r = eye.length();
      this.uniforms.horizon.value = r > R ? -Math.acos(Math.min(1, R / r)) : -Math.PI / 2;
      this.uniforms.lowest.value = r > R ? this.uniforms.horizon.value - 0.08 : -Math.PI / 2;
      this.uniforms.sun.value.copy(light.sun);
      this.uniforms.height.value = light.height;
      this.stars.material.uniforms.show.value = Math.max(0, 1 - 3 * light.sky);
      this.stars.visible = this.stars.material.uniforms.show.value > 0.02;
      // the Sun's disc, 1 degree across (twice its size from Mars), just short of the far plane
      const d = 0.9 * far;
      this.sunDisc.visible = light.sunVisible;
      this.sunDisc.position.copy(light.sun).multiplyScalar(d);
      this.sunDisc.scale.setScalar(d * Math.tan((0.5 * Math.PI) / 180));
    }
  }

  function capGeometry() {
    const cap = [], index = [];
    for (let b = 0; b <= BANDS; b++) {
      for (let a = 0; a <= AZIMUTHS; a++) cap.push((a / AZIMUTHS) * 2 * Math.PI, b / BANDS);
    }
    for (let b = 0; b < BANDS; b++) {
      for (let a = 0; a < AZIMUTHS; a++) {
        const i = b * (AZIMUTHS + 1) + a, j = i + AZIMUTHS + 1;
        index.push(i, j, i + 1, i + 1, j, j + 1);
      }
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute("cap", new THREE.Float32BufferAttribute(cap, 2));
    g.setAttribute("position", new THREE.Float32BufferAttribute(new Float32Array((cap.length / 2) * 3), 3));
    g.setIndex(index);
    return g;
  }

  // A fixed field of stars, from one seed.
  function stars() {
    let seed = 7;
    const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const pos = [], bright = [];
    for (let i = 0; i < 700; i++) {
      const z = 2 * rand() - 1, a = 2 * Math.PI * rand(), r = Math.sqrt(1 - z * z);
      pos.push(r * Math.cos(a), r * Math.sin(a), z);
      bright.push(Math.pow(rand(), 2) * 0.8 + 0.2);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute("position", new THREE.Float32BufferAttribute(pos, 3));
    g.setAttribute("bright", new THREE.Float32BufferAttribute(bright, 1));
    const p = new THREE.Points(g, new THREE.ShaderMaterial({ vertexShader: starVertex, fragmentShader: starFragment,
      uniforms: { show: { value: 1 } }, depthWrite: false }));
    p.renderOrder = 999;
    p.frustumCulled = false;
    return p;
  }

  return { Sky, lightAt, planetLook };
})();
