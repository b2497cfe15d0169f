// What leaves a vessel: exhaust flames whose length follows their thruster's level, a flame for
// a thruster that has no exhaust of its own (a host-native launcher's engines), and particle
// streams (smoke, a flame trench's fire, a break-up's debris) as puffs that drift outward and
// grow. Each kind is one instanced mesh per vessel: one draw call however many there are.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.plumes = (() => {
  const Y = new THREE.Vector3(0, 1, 0);
  const PUFFS = 10;  // per stream

  const flameMaterial = new THREE.MeshBasicMaterial({ color: 0xffb070, transparent: true, opacity: 0.35,
    blending: THREE.AdditiveBlending, depthWrite: false, side: THREE.DoubleSide });
  const fireMaterial = new THREE.MeshBasicMaterial({ color: 0xff7a22, transparent: true, opacity: 0.3,
    blending: THREE.AdditiveBlending, depthWrite: false });
  // smoke is lit as a whole: its colour follows the light (set by the scene)
  const smokeMaterial = new THREE.MeshBasicMaterial({ color: 0xb9b4ac, transparent: true, opacity: 0.35, depthWrite: false });
  const SMOKE = new THREE.Color(0xb9b4ac);
  function lightSmoke(sunLight, skyLight) {
    smokeMaterial.color.copy(SMOKE).multiply(new THREE.Color().copy(sunLight).multiplyScalar(0.6).add(skyLight));
  }

  // a unit cone, its tip at the origin, widening along +y to radius 1 at y = 1
  const coneGeometry = (() => {
    const g = new THREE.ConeGeometry(1, 1, 14, 1, true);
    g.translate(0, -0.5, 0);
    g.rotateX(Math.PI);
    return g;
  })();
  const puffGeometry = new THREE.IcosahedronGeometry(1, 1);

  // Every flame and stream of a vessel's set-up, with where its level comes from.
  class Plumes {
    constructor(geom, holder) {
      this.flames = [];
      this.streams = [];
      let own = 0;
      const exhausted = new Set();
      for (const p of geom.plumes) {
        const plume = { pos: new THREE.Vector3(...p.pos), dir: new THREE.Vector3(...p.dir).normalize(), length: p.length,
          width: Math.max(p.width, 0.02), thruster: p.thruster, own: p.stream && p.thruster < 0 ? own++ : -1 };
        if (p.stream) {
          plume.glows = p.glows;
          this.streams.push(plume);
        } else {
          this.flames.push(plume);
          exhausted.add(p.thruster);
        }
      }
      // engines without an exhaust of their own: a flame from the size their thrust implies
      geom.thrusters.forEach((th, i) => {
        if (exhausted.has(i) || !(th.max > 0)) return;
        const width = 0.0005 * Math.sqrt(th.max);
        this.flames.push({ pos: new THREE.Vector3(...th.pos), dir: new THREE.Vector3(...th.dir).negate().normalize(),
          length: 25 * width, width, thruster: i, own: -1 });
      });
      this.flameMesh = this.instanced(coneGeometry, flameMaterial, this.flames.length, holder);
      const fire = this.streams.filter((s) => s.glows).length, smoke = this.streams.length - fire;
      this.fireMesh = this.instanced(puffGeometry, fireMaterial, fire * PUFFS, holder);
      this.smokeMesh = this.instanced(puffGeometry, smokeMaterial, smoke * PUFFS, holder);
    }

    instanced(geometry, material, n, holder) {
      if (!n) return null;
      const m = new THREE.InstancedMesh(geometry, material, n);
      m.count = 0;
      m.frustumCulled = false;
      m.userData.effect = true;
      holder.add(m);
      return m;
    }

    level(plume, s) {
      return plume.own >= 0 ? s.streams[plume.own] ?? 0 : s.thrust[plume.thruster] ?? 0;
    }

    // One moment: flames scaled by their levels, puffs placed along their streams at time t.
    apply(s, t) {
      const m = new THREE.Matrix4(), q = new THREE.Quaternion(), scale = new THREE.Vector3();
      if (this.flameMesh) {
        let n = 0;
        for (const f of this.flames) {
          const level = Math.max(0, Math.min(1, this.level(f, s)));
          if (level < 0.005) continue;
          q.setFromUnitVectors(Y, f.dir);
          const w = f.width * (0.6 + 0.4 * Math.sqrt(level));
          this.flameMesh.setMatrixAt(n++, m.compose(f.pos, q, scale.set(w, f.length * level, w)));
        }
        this.flameMesh.count = n;
        this.flameMesh.visible = n > 0;  // an empty instanced mesh still costs a drawing call
        this.flameMesh.instanceMatrix.needsUpdate = true;
      }
      const counts = { fire: 0, smoke: 0 };
      for (const st of this.streams) {
        // a stream's level maps onto 0..1 by the square root, as the host's does
        const level = Math.sqrt(Math.max(0, Math.min(2, this.level(st, s))) / 2);
        if (level < 0.01) continue;
        const mesh = st.glows ? this.fireMesh : this.smokeMesh, key = st.glows ? "fire" : "smoke";
        const flow = (t * 0.6) % 1;
        for (let i = 0; i < PUFFS; i++) {
          const u = (i + flow) / PUFFS;  // 0 at the source, 1 where its particles die
          const along = st.length * u * (0.5 + 0.5 * level);
          // a flame's puffs stay small and bright, smoke's spread as they rise
          const size = st.width * (st.glows ? 0.3 + 0.7 * u : 0.5 + 2.5 * u) * level;
          const at = st.pos.clone().addScaledVector(st.dir, along);
          mesh.setMatrixAt(counts[key]++, m.compose(at, q.identity(), scale.setScalar(size)));
        }
      }
      for (const [mesh, n] of [[this.fireMesh, counts.fire], [this.smokeMesh, counts.smoke]]) {
        if (!mesh) continue;
        mesh.count = n;
        mesh.visible = n > 0;
        mesh.instanceMatrix.needsUpdate = true;
      }
    }
  }

  return { Plumes, lightSmoke };
})();
