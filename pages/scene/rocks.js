// Rocks strewn about the landing site, from a few centimetres to a metre across, most of them
// small as on any planetary surface: they give the ground near the vessels its scale. They sit
// half buried on the sphere (the host's ground), and none lies where a vessel rests.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.Rocks = (() => {
  const COUNT = 260, RADIUS = 160;  // m about the site
  const CLEAR = 1.5;  // m kept free about a resting vessel's drawn sphere
  const SHADES = [0x6e5a4c, 0x5a4a40, 0x7d6655, 0x4c4039];

  const vertexShader = /* glsl */ `
    uniform vec3 sunDir, sunColour, upDir, skyColour, groundColour, fillDir, fillColour;
    varying vec3 vColour;
    void main() {
      vec3 n = normalize(normalMatrix * mat3(instanceMatrix) * normal);
      vec3 light = sunColour * max(dot(n, sunDir), 0.0) + mix(groundColour, skyColour, 0.5 + 0.5 * dot(n, upDir))
        + fillColour * max(dot(n, fillDir), 0.0);
      vColour = instanceColor * light;
      gl_Position = projectionMatrix * modelViewMatrix * instanceMatrix * vec4(position, 1.0);
    }
  `;
  const fragmentShader = /* glsl */ `
    varying vec3 vColour;
    void main() { gl_FragColor = vec4(vColour, 1.0); }
  `;

  return class Rocks {
    // site: host point on the ground; R the planet's radius
    constructor(site, R) {
      const g = new THREE.OctahedronGeometry(1, 0);
      this.mesh = new THREE.InstancedMesh(g, new THREE.ShaderMaterial({ vertexShader, fragmentShader,
        uniforms: QuarnScene.modelKit.light }), COUNT);
      this.mesh.castShadow = true;
      this.mesh.frustumCulled = false;
      const centre = new THREE.Vector3(...site).setLength(R);
      const { east, north } = QuarnScene.cameras.horizonFrame(centre);
      let seed = 17;
      const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
      this.rocks = [];
      const q = new THREE.Quaternion(), e = new THREE.Euler(), colour = new THREE.Color();
      for (let i = 0; i < COUNT; i++) {
        // denser toward the site; sizes by a power law
        const d = RADIUS * Math.pow(rand(), 0.7), a = rand() * 2 * Math.PI;
        const size = 0.04 + 0.5 * Math.pow(rand(), 4);
        const p = centre.clone().addScaledVector(east, d * Math.cos(a)).addScaledVector(north, d * Math.sin(a)).setLength(R);
        const local = q.setFromEuler(e.set(rand() * 6.3, rand() * 6.3, rand() * 6.3));
        const scale = new THREE.Vector3(size * (0.8 + 0.6 * rand()), size * (0.4 + 0.4 * rand()), size * (0.8 + 0.6 * rand()));
        // flattened along the local vertical, its lower half in the ground
        const toUp = new THREE.Quaternion().setFromUnitVectors(new THREE.Vector3(0, 1, 0), p.clone().normalize());
        const matrix = new THREE.Matrix4().compose(p, toUp.multiply(local), scale);
        this.rocks.push({ p, matrix, size });
        this.mesh.setColorAt(i, colour.set(SHADES[i % SHADES.length]));
      }
      this.place([]);
      this.mesh.instanceColor.needsUpdate = true;
    }

    // Shows every rock but those under a vessel at rest: spheres [{centre, radius}] (host frame).
    place(clear) {
      const key = clear.map((c) => c.centre.toArray().map((x) => x.toFixed(1)).join() + c.radius.toFixed(1)).join(";");
      if (key === this.key) return;
      this.key = key;
      let n = 0;
      for (const r of this.rocks) {
        if (clear.some((s) => s.centre.distanceTo(r.p) < s.radius + CLEAR + r.size)) continue;
        this.mesh.setMatrixAt(n++, r.matrix);
      }
      this.mesh.count = n;
      this.mesh.instanceMatrix.needsUpdate = true;
    }
  };
})();
