// The 3-D drawing of a run: a scene built from each vessel's geometry (its set-up as the host
// knows it), moved by frames (each vessel's state at one moment). Where the frames come from
// (a page's own data, or a live stream) is not this file's business.
//
// Everything is drawn in the host's own coordinates, the planet's body-fixed frame, inside a
// group mirrored in z: the host's frames are left-handed, the 3-D library's right-handed, and
// the mirror makes the picture the physical one without touching a single host number.
"use strict";

const QuarnScene = (() => {
  const V3 = (a) => new THREE.Vector3(a[0], a[1], a[2]);

  // What only a class's meshes would show, which the host's records do not: the side of the
  // bus's wings that carries the cells (it faces -z when the wings are spread and the array is
  // at rest, as the host's conventions have it) and where its dish points (where the bus's own
  // law points it with no Earth to track: -z with the mount out, elevation 0.34, azimuth 0).
  // Each gives a direction of the vessel frame and the animation states at which it holds.
  const CLASS_HINTS = {
    "QUARN/quarn_bus": {
      cells: { mesh: 0, groups: [0, 1, 2, 3, 4, 5], faces: [0, 0, -1], at: { 0: 0, 1: 1 } },
      dish: { mesh: 0, groups: [12, 13, 14], faces: [0, 0, -1], at: { 2: 1, 3: 0.34, 4: 0 } },
    },
  };

  // The planet's sphere: its facets sag up to R (1 - cos(pi / PLANET_SEGMENTS)) below the true
  // surface, 1.8 km on Mars, a step of about 0.1 degree where the site's ground ends 1000 km
  // away. The site's ground: rings from SITE_FIRST_RING (m) out to SITE_RADIUS (m), each wider
  // by one ratio; from up to about 150 km above the site the whole horizon lies on it.
  const PLANET_SEGMENTS = 96;
  const SITE_RADIUS = 1000e3, SITE_FIRST_RING = 5, SITE_RINGS = 40, SITE_SECTORS = 64;

  // How much of a vessel shows while it rides attached to another.
  const RIDING_OPACITY = 0.2;

  const COLOURS = { ground: 0xb86c40, body: 0x9aa3b2, shield: 0x8a4a22, cells: 0x2a4fb0, back: 0x8d8f96, skeleton: 0x39e0a0,
    leg: 0xcfd3da, nozzle: 0x5c6068, attach: 0x35d0ff, canopy: 0xf2f2f2, sun: 0xffd84a, earth: 0x4aa8ff };

  // ---- the host's animation transforms, in the vessel frame (4x4, column vectors)

  // Rodrigues' formula with the ordinary cross product: the right-hand rule in host numbers.
  function rotationAbout(ref, axis, angle) {
    const [x, y, z] = axis, c = Math.cos(angle), s = Math.sin(angle), t = 1 - c;
    const r = new THREE.Matrix4().set(
      t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0,
      t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0,
      t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0,
      0, 0, 0, 1);
    return aboutPoint(r, ref);
  }
  function aboutPoint(m, ref) {
    const to = new THREE.Matrix4().makeTranslation(ref[0], ref[1], ref[2]);
    const from = new THREE.Matrix4().makeTranslation(-ref[0], -ref[1], -ref[2]);
    return to.multiply(m).multiply(from);
  }
  function progress(c, state) {
    if (c.s1 === c.s0) return state >= c.s1 ? 1 : 0;
    return Math.min(1, Math.max(0, (state - c.s0) / (c.s1 - c.s0)));
  }
  // A component's own transform at its animation's state.
  function ownTransform(c, state) {
    const p = progress(c, state);
    if (c.type === "rotate") return rotationAbout(c.ref, c.vec, c.angle * p);
    if (c.type === "translate") return new THREE.Matrix4().makeTranslation(c.vec[0] * p, c.vec[1] * p, c.vec[2] * p);
    const s = c.vec.map((f) => 1 + (f - 1) * p);
    return aboutPoint(new THREE.Matrix4().makeScale(s[0], s[1], s[2]), c.ref);
  }
  // Every component's full transform: its parent's (already full) applied after its own.
  function componentTransforms(geom, states) {
    const out = new Array(geom.components.length);
    const full = (i) => {
      if (out[i]) return out[i];
      const c = geom.components[i];
      const own = ownTransform(c, states[c.anim] ?? geom.defaults[c.anim] ?? 0);
      out[i] = c.parent >= 0 ? full(c.parent).clone().multiply(own) : own;
      return out[i];
    };
    geom.components.forEach((_, i) => full(i));
    return out;
  }
  // The transform of a mesh group: every component that moves it, in the order they were added.
  function groupTransform(geom, transforms, mesh, group) {
    const m = new THREE.Matrix4();
    geom.components.forEach((c, i) => {
      if (c.mesh === mesh && c.groups.includes(group)) m.premultiply(transforms[i]);
    });
    return m;
  }
  function statesWith(geom, at) {
    const s = geom.defaults.slice();
    for (const k of Object.keys(at)) s[k] = at[k];
    return s;
  }
  // A hint's direction in the rest frame of one of its groups (each group moves its own way).
  function restDirection(geom, hint, group = hint.groups[0]) {
    const t = componentTransforms(geom, statesWith(geom, hint.at));
    const m = new THREE.Matrix3().setFromMatrix4(groupTransform(geom, t, hint.mesh, group)).invert();
    return V3(hint.faces).applyMatrix3(m).normalize();
  }

  // ---- stand-ins built from the set-up

  const material = (colour, extra) => new THREE.MeshStandardMaterial({ color: colour, roughness: 0.7, metalness: 0.2, ...extra });
  const glowing = (colour, opacity) => new THREE.MeshBasicMaterial({ color: colour, transparent: true, opacity,
    blending: THREE.AdditiveBlending, depthWrite: false, side: THREE.DoubleSide });

  // Places a unit object (along +y) from a to b.
  function between(obj, a, b) {
    const d = new THREE.Vector3().subVectors(b, a);
    const len = d.length();
    obj.position.copy(a).addScaledVector(d, 0.5);
    if (len > 0) obj.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), d.divideScalar(len));
    obj.scale.set(1, Math.max(len, 1e-6), 1);
    return obj;
  }
  function strut(a, b, radius, mat) {
    return between(new THREE.Mesh(new THREE.CylinderGeometry(radius, radius, 1, 8), mat), a, b);
  }

  // Body extents from the cross-sections: a box whose faces have those areas, or a cylinder
  // where two of them agree (a body of revolution about the third axis).
  function bodyShape(cs) {
    const [ax, ay, az] = cs.map((a) => Math.max(a, 1e-4));
    const dims = [Math.sqrt(ay * az / ax), Math.sqrt(ax * az / ay), Math.sqrt(ax * ay / az)];
    const close = (p, q) => Math.abs(p - q) <= 0.05 * Math.max(p, q);
    let axis = -1;
    if (close(ax, ay)) axis = 2; else if (close(ax, az)) axis = 1; else if (close(ay, az)) axis = 0;
    if (axis < 0) return { kind: "box", dims, half: dims.map((d) => d / 2), centre: new THREE.Vector3() };
    const end = [ax, ay, az][axis];
    const side = [ax, ay, az][(axis + 1) % 3];
    const r = Math.sqrt(end / Math.PI), len = side / (2 * r);
    const half = [r, r, r];
    half[axis] = len / 2;
    return { kind: "cylinder", axis, r, len, half, centre: new THREE.Vector3() };
  }
  // How far the body reaches from its centre along a unit direction.
  function bodyReach(shape, n) {
    return Math.abs(n.x) * shape.half[0] + Math.abs(n.y) * shape.half[1] + Math.abs(n.z) * shape.half[2];
  }
  // The body is centred on the vessel's origin unless that puts it through the ground it stands
  // on (the plane of its touchdown points); then it rests on that plane, moved along its normal,
  // with `bulge` (a heat shield's) counted in.
  function restOnBase(shape, touchdown, normal, bulge) {
    if (!normal) return;
    const base = V3(touchdown[0]).dot(normal);
    const reach = bodyReach(shape, normal) + bulge;
    if (reach > base + 1e-3) shape.centre.copy(normal).multiplyScalar(base - reach);
  }
  // Where the ray from the body's centre toward p leaves the body (or p itself if inside).
  function bodyExit(shape, p) {
    const d = V3(p).sub(shape.centre);
    let t = 1;
    for (let i = 0; i < 3; i++) if (Math.abs(d.getComponent(i)) > 1e-9) t = Math.min(t, shape.half[i] / Math.abs(d.getComponent(i)));
    return d.multiplyScalar(t).add(shape.centre);
  }
  function baseNormal(td) {
    if (td.length < 3) return null;
    const [p1, p2, p3] = td.map(V3);
    const n = new THREE.Vector3().crossVectors(p2.clone().sub(p1), p3.clone().sub(p1));
    return n.lengthSq() > 0 ? n.normalize() : null;
  }

  function buildBody(shape, group) {
    let mesh;
    if (shape.kind === "box") {
      mesh = new THREE.Mesh(new THREE.BoxGeometry(...shape.dims), material(COLOURS.body));
    } else {
      mesh = new THREE.Mesh(new THREE.CylinderGeometry(shape.r, shape.r, shape.len, 32), material(COLOURS.body));
      if (shape.axis === 0) mesh.rotation.z = Math.PI / 2;
      if (shape.axis === 2) mesh.rotation.x = Math.PI / 2;
    }
    mesh.position.copy(shape.centre);
    group.add(mesh);
  }

  // The heat shield: a shallow cap on the face the vessel stands on (its heat-shield side), a
  // little wider than the body; it bulges `depth` from its rim, which sits a fifth of that inside
  // the face.
  function shieldSize(shape) {
    const r = Math.max(shape.half[0], shape.half[1], shape.half[2]) * 1.05;
    const depth = 0.35 * r;
    return { r, depth, bulge: 0.8 * depth };
  }
  function buildShield(shape, normal) {
    const { r, depth } = shieldSize(shape);
    const cap = new THREE.Mesh(new THREE.SphereGeometry(r, 32, 8, 0, Math.PI * 2, 0, 0.9),
      material(COLOURS.shield, { side: THREE.DoubleSide }));
    cap.scale.set(1, depth / (r * (1 - Math.cos(0.9))), 1);
    const holder = new THREE.Group();
    holder.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), normal);
    holder.position.copy(normal).multiplyScalar(bodyReach(shape, normal) - depth * 0.2).add(shape.centre);
    cap.position.y = -r * Math.cos(0.9) * cap.scale.y;
    holder.add(cap);
    return holder;
  }

  function buildLegs(geom, shape, normal, group) {
    const mat = material(COLOURS.leg);
    const pad = 0.04 * geom.size + 0.05;
    for (const p of geom.touchdown) {
      const foot = V3(p);
      group.add(strut(bodyExit(shape, p), foot, 0.012 * geom.size + 0.01, mat));
      const disc = new THREE.Mesh(new THREE.CylinderGeometry(pad, pad, pad * 0.2, 16), mat);
      disc.position.copy(foot);
      if (normal) disc.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), normal);
      group.add(disc);
    }
  }

  function buildThrusters(geom, group) {
    const mat = material(COLOURS.nozzle, { metalness: 0.6 });
    for (const th of geom.thrusters) {
      const r = Math.min(Math.max(0.02 * Math.sqrt(th.max), 0.03), 0.1 * geom.size);
      const cone = new THREE.Mesh(new THREE.CylinderGeometry(r * 0.4, r, r * 1.6, 12, 1, true), mat);
      // the bell opens against the thrust
      const out = V3(th.dir).negate();
      cone.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), out);
      cone.position.copy(V3(th.pos)).addScaledVector(out, r * 0.8);
      cone.material.side = THREE.DoubleSide;
      group.add(cone);
    }
  }

  // Plumes: cones along their direction whose length follows the level.
  function buildPlumes(geom, group) {
    const plumes = [];
    let own = 0;
    for (const p of geom.plumes) {
      const glows = p.glows;
      const mat = glows ? glowing(p.stream ? 0xff7a1a : 0xffa347, 0.75)
        : new THREE.MeshBasicMaterial({ color: 0x9c9c9c, transparent: true, opacity: 0.35, depthWrite: false, side: THREE.DoubleSide });
      const w = Math.max(p.width, 0.02);
      const cone = new THREE.Mesh(new THREE.ConeGeometry(w, 1, 16, 1, true), mat);
      cone.geometry.translate(0, -0.5, 0);  // tip at the nozzle, widening outward
      cone.geometry.rotateX(Math.PI);
      const holder = new THREE.Group();
      holder.position.copy(V3(p.pos));
      holder.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), V3(p.dir).normalize());
      holder.add(cone);
      holder.visible = false;
      group.add(holder);
      plumes.push({ holder, cone, spec: p, own: p.stream && p.thruster < 0 ? own++ : -1 });
    }
    return plumes;
  }

  function buildAttachments(geom, group) {
    for (const a of geom.attachments) {
      const colour = a.toparent ? 0xff5ad2 : COLOURS.attach;
      const ring = new THREE.Mesh(new THREE.TorusGeometry(0.05 * geom.size, 0.008 * geom.size, 6, 20),
        new THREE.MeshBasicMaterial({ color: colour }));
      ring.position.copy(V3(a.pos));
      ring.quaternion.setFromUnitVectors(new THREE.Vector3(0, 0, 1), V3(a.dir).normalize());
      group.add(ring);
      group.add(new THREE.ArrowHelper(V3(a.dir).normalize(), V3(a.pos), 0.2 * geom.size, colour));
    }
  }

  // A hinged plate: along the hinge axis it is `width` wide, away from it it reaches `reach`.
  function plate(reachDir, axis, reach, width, front) {
    const n = new THREE.Vector3().crossVectors(reachDir, axis);
    const cellsOnPlus = front ? n.dot(front) >= 0 : true;
    const edge = material(0x55585f);
    const cells = material(COLOURS.cells, { metalness: 0.4, roughness: 0.35 });
    const back = material(COLOURS.back);
    const faces = front ? [edge, edge, edge, edge, cellsOnPlus ? cells : back, cellsOnPlus ? back : cells]
      : [edge, edge, edge, edge, back, back];
    const box = new THREE.Mesh(new THREE.BoxGeometry(reach, width, Math.max(0.01, 0.01 * reach)), faces);
    const basis = new THREE.Matrix4().makeBasis(reachDir, axis, n);
    box.quaternion.setFromRotationMatrix(basis);
    box.position.copy(reachDir).multiplyScalar(reach / 2);
    return box;
  }

  const CANOPY_OPENING = Math.PI / 2.4;  // half-angle of the dome's rim from its crown
  const CANOPY_DEPTH = 0.6;  // crown to centre, per radius

  function buildCanopy() {
    // a dome about its centre, its crown toward -z and its mouth toward the capsule: it trails
    // behind, along -z, where the airfoils' reference point moves as it opens
    const dome = new THREE.Mesh(new THREE.SphereGeometry(1, 32, 12, 0, Math.PI * 2, 0, CANOPY_OPENING),
      material(COLOURS.canopy, { side: THREE.DoubleSide, roughness: 0.9 }));
    dome.rotation.x = -Math.PI / 2;
    const holder = new THREE.Group();
    holder.add(dome);
    const lines = new THREE.LineSegments(new THREE.BufferGeometry(), new THREE.LineBasicMaterial({ color: 0xbbbbbb }));
    return { holder, dome, lines };
  }

  // The animation skeleton and its stand-ins: one object per component, placed each frame.
  function buildSkeleton(geom, group, hints, shape) {
    const comps = geom.components;
    const joints = comps.map((c, i) => {
      if (c.type !== "translate") return V3(c.ref);
      for (let p = c.parent; p >= 0; p = comps[p].parent) if (comps[p].type !== "translate") return V3(comps[p].ref);
      return new THREE.Vector3();
    });
    const children = comps.map((_, i) => comps.map((c, k) => (c.parent === i ? k : -1)).filter((k) => k >= 0));
    const skel = new THREE.Group();
    group.add(skel);
    const jointMat = new THREE.MeshBasicMaterial({ color: COLOURS.skeleton });
    const jointSize = 0.025 * geom.size + 0.02;
    const items = comps.map((c, i) => {
      const joint = new THREE.Mesh(new THREE.SphereGeometry(jointSize, 10, 6), jointMat);
      skel.add(joint);
      return { joint, holder: new THREE.Group() };
    });
    const bones = new THREE.LineSegments(new THREE.BufferGeometry(), new THREE.LineBasicMaterial({ color: COLOURS.skeleton }));
    bones.frustumCulled = false;
    skel.add(bones);

    // stand-ins for the mesh groups the components move
    const cellsHint = hints.cells, dishHint = hints.dish;
    const parts = [];
    const reachOf = [];
    comps.forEach((c, i) => {
      if (!c.groups.length) return;
      const mesh = geom.meshes[c.mesh];
      if (mesh && /chute/i.test(mesh.name)) return;  // the canopy, below
      if (dishHint && c.mesh === dishHint.mesh && c.groups.some((g) => dishHint.groups.includes(g))) return;
      const holder = new THREE.Group();
      skel.add(holder);
      const at = joints[i];
      if (c.type === "rotate") {
        const axis = V3(c.vec).normalize();
        // reach toward the child it carries; a last leaf folds back as far as its parent reaches
        let toward = null, reach = 0;
        const kid = children[i].find((k) => joints[k].distanceTo(at) > 1e-6);
        if (kid !== undefined) {
          toward = joints[kid].clone().sub(at);
        } else if (c.parent >= 0 && reachOf[c.parent]) {
          toward = reachOf[c.parent].dir.clone().negate();
          reach = reachOf[c.parent].reach;
        } else {
          toward = at.clone();
        }
        toward.addScaledVector(axis, -toward.dot(axis));
        if (!reach) reach = toward.length();
        if (toward.lengthSq() < 1e-12) toward = new THREE.Vector3().crossVectors(axis, new THREE.Vector3(1, 0, 0));
        if (toward.lengthSq() < 1e-12) toward = new THREE.Vector3().crossVectors(axis, new THREE.Vector3(0, 0, 1));
        toward.normalize();
        if (!(reach > 0)) reach = 0.15 * geom.size;
        reachOf[i] = { dir: toward, reach };
        const width = Math.min(0.8 * 2 * Math.abs(axis.x * shape.half[0] + axis.y * shape.half[1] + axis.z * shape.half[2]) || 1, reach * 1.5);
        const cellGroup = cellsHint && c.mesh === cellsHint.mesh ? c.groups.find((g) => cellsHint.groups.includes(g)) : undefined;
        const p = plate(toward, axis, reach, width, cellGroup !== undefined ? restDirection(geom, cellsHint, cellGroup) : null);
        p.position.add(at);
        holder.add(p);
      } else {
        const box = new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1), material(0x7d8594));
        const s = 0.06 * geom.size;
        box.scale.set(s, s * 0.3, s);
        box.position.copy(at);
        holder.add(box);
      }
      holder.matrixAutoUpdate = false;
      parts.push({ holder, mesh: c.mesh, group: c.groups[0] });
    });

    let dish = null;
    if (dishHint) {
      const boresight = restDirection(geom, dishHint);
      const c = comps.find((k) => k.mesh === dishHint.mesh && k.groups.some((g) => dishHint.groups.includes(g)));
      if (c) {
        const r = 0.22 * geom.size;
        const holder = new THREE.Group();
        const cup = new THREE.Mesh(new THREE.SphereGeometry(r * 1.6, 32, 8, 0, Math.PI * 2, 0, 0.68),
          material(0xe9e9e9, { side: THREE.DoubleSide }));
        const inner = new THREE.Group();
        inner.quaternion.setFromUnitVectors(new THREE.Vector3(0, -1, 0), boresight);
        inner.position.copy(V3(c.ref)).addScaledVector(boresight, 0.5 * r);
        cup.position.y = -r * 1.6;  // its bottom just ahead of the pivot, its rim further on
        inner.add(cup);
        const beam = strut(new THREE.Vector3(), new THREE.Vector3(0, -3 * geom.size, 0), 0.004 * geom.size,
          new THREE.MeshBasicMaterial({ color: COLOURS.earth }));
        inner.add(beam);
        holder.add(inner);
        holder.matrixAutoUpdate = false;
        skel.add(holder);
        dish = { holder, mesh: c.mesh, group: c.groups[0], boresight };
      }
    }
    return { comps, joints, items, bones, parts, dish };
  }

  class VesselView {
    constructor(geom) {
      this.geom = geom;
      this.group = new THREE.Group();
      this.group.visible = false;
      const hints = CLASS_HINTS[geom.class] || {};
      this.shape = bodyShape(geom.cs);
      const normal = baseNormal(geom.touchdown);
      this.shieldMesh = normal ? geom.meshes.findIndex((m) => /htshld|heat.?shield/i.test(m.name)) : -1;
      restOnBase(this.shape, geom.touchdown, normal, this.shieldMesh >= 0 ? shieldSize(this.shape).bulge : 0);
      buildBody(this.shape, this.group);
      if (this.shieldMesh >= 0) {
        this.shield = buildShield(this.shape, normal);
        this.group.add(this.shield);
      }
      buildLegs(geom, this.shape, normal, this.group);
      buildThrusters(geom, this.group);
      this.plumes = buildPlumes(geom, this.group);
      buildAttachments(geom, this.group);
      this.skeleton = buildSkeleton(geom, this.group, hints, this.shape);
      this.chuteMesh = geom.meshes.findIndex((m) => /chute/i.test(m.name));
      if (this.chuteMesh >= 0) {
        this.canopy = buildCanopy();
        this.canopy.holder.matrixAutoUpdate = false;
        this.group.add(this.canopy.holder);
        this.group.add(this.canopy.lines);
        this.canopy.lines.frustumCulled = false;
        this.areaSetUp = Math.max(0, ...geom.airfoils.map((a) => a.area));
      }
      this.transforms = [];
    }

    // A vessel attached to another (the lander in its capsule) is drawn faint, so that its
    // carrier shows through it.
    setRiding(riding) {
      if (this.riding === riding) return;
      this.riding = riding;
      if (!this.solid) {
        this.solid = new Set();
        this.group.traverse((o) => { if (o.material && !o.material.transparent) [].concat(o.material).forEach((m) => this.solid.add(m)); });
      }
      for (const m of this.solid) {
        m.transparent = riding;
        m.opacity = riding ? RIDING_OPACITY : 1;
        m.depthWrite = !riding;
        m.needsUpdate = true;
      }
    }

    // One moment of this vessel (see the frame format in replay.js).
    apply(s) {
      const g = this.geom;
      this.group.visible = true;
      this.setRiding(s.parent >= 0);
      this.group.position.set(s.pos[0], s.pos[1], s.pos[2]);
      this.group.quaternion.set(s.q[0], s.q[1], s.q[2], s.q[3]).normalize();
      const visible = (m) => m >= 0 && (s.meshes[m] ?? 1) > 0;
      if (this.shield) this.shield.visible = visible(this.shieldMesh);

      // skeleton
      const sk = this.skeleton;
      const t = (this.transforms = componentTransforms(g, s.anims));
      const pts = [];
      sk.comps.forEach((c, i) => {
        const at = sk.joints[i].clone().applyMatrix4(t[i]);
        sk.items[i].joint.position.copy(at);
        if (c.parent >= 0) pts.push(sk.joints[c.parent].clone().applyMatrix4(t[c.parent]), at);
        else pts.push(new THREE.Vector3(), at);
      });
      sk.bones.geometry.setFromPoints(pts);
      for (const p of sk.parts) p.holder.matrix.copy(groupTransform(g, t, p.mesh, p.group));
      if (sk.dish) sk.dish.holder.matrix.copy(groupTransform(g, t, sk.dish.mesh, sk.dish.group));

      // plumes by level
      for (const p of this.plumes) {
        let level = p.own >= 0 ? s.streams[p.own] ?? 0 : s.thrust[p.spec.thruster] ?? 0;
        if (p.spec.stream) level = Math.sqrt(Math.max(0, Math.min(2, level)) / 2);
        p.holder.visible = level > 0.001;
        p.cone.scale.set(Math.sqrt(level), Math.max(1e-3, p.spec.length * level), Math.sqrt(level));
      }

      // the canopy: sized by the wing area the parachute adds to the airfoils, at their
      // reference point, moved by the animation components of its mesh
      if (this.canopy) {
        const shown = visible(this.chuteMesh);
        const r = Math.sqrt(Math.max(0, Math.max(0, ...s.areas) - this.areaSetUp) / Math.PI);
        const ref = s.refs.length >= 3 ? new THREE.Vector3(s.refs[0], s.refs[1], s.refs[2]) : new THREE.Vector3(0, 0, -2 * r);
        const c = this.canopy;
        c.holder.visible = c.lines.visible = shown && r > 0;
        if (c.holder.visible) {
          const group0 = g.components.find((k) => k.mesh === this.chuteMesh && k.groups.length);
          const m = group0 ? groupTransform(g, t, this.chuteMesh, group0.groups[0]) : new THREE.Matrix4();
          c.dome.scale.set(r, CANOPY_DEPTH * r, r);
          c.dome.position.copy(ref);
          c.holder.matrix.copy(m);
          // rigging from the capsule's back to the canopy's rim
          const rim = [];
          for (let k = 0; k < 8; k++) {
            const a = (k / 8) * Math.PI * 2;
            const p = new THREE.Vector3(r * Math.sin(CANOPY_OPENING) * Math.cos(a), r * Math.sin(CANOPY_OPENING) * Math.sin(a),
              -CANOPY_DEPTH * r * Math.cos(CANOPY_OPENING)).add(ref).applyMatrix4(m);
            rim.push(new THREE.Vector3(0, 0, -this.shape.half[2]).add(this.shape.centre), p);
          }
          c.lines.geometry.setFromPoints(rim);
        }
      }
    }

    // A rest-frame direction of a mesh group turned by the vessel's animations, vessel frame.
    groupDirection(mesh, group, dir) {
      const m = new THREE.Matrix3().setFromMatrix4(groupTransform(this.geom, this.transforms, mesh, group));
      return V3(dir).applyMatrix3(m).normalize();
    }
  }

  class Scene {
    constructor(canvas, planet) {
      this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, logarithmicDepthBuffer: true, preserveDrawingBuffer: true });
      this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
      this.scene = new THREE.Scene();
      this.scene.background = new THREE.Color(0x05070d);
      this.camera = new THREE.PerspectiveCamera(50, 1, 0.05, 1e9);
      this.root = new THREE.Group();
      this.root.scale.set(1, 1, -1);  // host (left-handed) to drawing (right-handed)
      this.scene.add(this.root);
      this.scene.add(new THREE.AmbientLight(0xffffff, 0.35));
      this.sunLight = new THREE.DirectionalLight(0xffffff, 2.2);
      this.scene.add(this.sunLight, this.sunLight.target);
      this.planet = planet;
      // bare ground is matte: diffuse light only, the cheaper shading where it fills the view
      this.ground = new THREE.MeshLambertMaterial({ color: COLOURS.ground });
      this.sphere = new THREE.Mesh(new THREE.SphereGeometry(planet.radius || 1, PLANET_SEGMENTS, PLANET_SEGMENTS / 2),
        this.ground);
      this.root.add(this.sphere);
      this.vessels = [];
      this.paths = new THREE.Group();
      this.root.add(this.paths);
      this.sun = [0, 0, 0];
      this.earth = [0, 0, 0];
      this.dirs = new THREE.Group();
      this.root.add(this.dirs);
      this.sunArrow = new THREE.ArrowHelper(new THREE.Vector3(1, 0, 0), new THREE.Vector3(), 1, COLOURS.sun);
      this.earthArrow = new THREE.ArrowHelper(new THREE.Vector3(1, 0, 0), new THREE.Vector3(), 1, COLOURS.earth);
      this.dirs.add(this.sunArrow, this.earthArrow);
    }

    addVessel(geom) {
      const v = new VesselView(geom);
      this.root.add(v.group);
      this.vessels.push(v);
      return v;
    }

    // The ground about the landing site: a cap of the true sphere whose rings widen outward
    // from the site (millimetres of sag where the vessels stand, kilometres at a rim too far
    // for anything near the site to see), with a grid on it. Beyond the rim the planet is the
    // coarser sphere, a little below; while the whole horizon lies on the cap, that sphere is
    // hidden and nothing of it is drawn.
    setSite(point) {
      const R = this.planet.radius;
      const up = V3(point).normalize();
      // east is up x pole by the ordinary component formula: the host's axes are the ecliptic's
      // with y and z swapped
      const east = new THREE.Vector3().crossVectors(up, new THREE.Vector3(0, 1, 0));
      if (east.lengthSq() < 1e-12) east.set(0, 0, 1);
      east.normalize();
      const north = new THREE.Vector3().crossVectors(east, up);
      const origin = up.clone().multiplyScalar(R);
      // the point at arc length s from the site toward azimuth phi (from east toward north),
      // relative to the site (1 - cos as 2 sin^2, which loses nothing near the site), and the
      // ground's normal there
      const at = (s, phi) => {
        const th = s / R;
        const out = east.clone().multiplyScalar(Math.cos(phi)).addScaledVector(north, Math.sin(phi));
        const normal = up.clone().multiplyScalar(Math.cos(th)).addScaledVector(out, Math.sin(th));
        const p = up.clone().multiplyScalar(-2 * R * Math.sin(th / 2) ** 2).addScaledVector(out, R * Math.sin(th));
        return { p, normal };
      };
      const rings = SITE_RINGS, sectors = SITE_SECTORS;
      const ratio = Math.pow(SITE_RADIUS / SITE_FIRST_RING, 1 / (rings - 1));
      const pos = [0, 0, 0], nor = [up.x, up.y, up.z], index = [];
      for (let k = 0; k < rings; k++) {
        const s = SITE_FIRST_RING * ratio ** k;
        for (let j = 0; j < sectors; j++) {
          const { p, normal } = at(s, (j / sectors) * 2 * Math.PI);
          pos.push(p.x, p.y, p.z);
          nor.push(normal.x, normal.y, normal.z);
          const a = 1 + k * sectors + j, b = 1 + k * sectors + ((j + 1) % sectors);
          // wound so that the ordinary cross product of the host numbers points up
          if (k === 0) index.push(0, b, a);
          else index.push(a - sectors, b, a, a - sectors, b - sectors, b);
        }
      }
      const geo = new THREE.BufferGeometry();
      geo.setAttribute("position", new THREE.Float32BufferAttribute(pos, 3));
      geo.setAttribute("normal", new THREE.Float32BufferAttribute(nor, 3));
      geo.setIndex(index);
      const ground = new THREE.Mesh(geo, this.ground);
      ground.position.copy(origin);
      this.root.add(ground);
      // grid lines every 10 m near the site, every km further out, in pieces short enough to
      // keep to the curved ground
      const lines = [];
      const add = (step, extent, piece) => {
        for (let k = -extent; k <= extent + 1e-9; k += step) {
          for (const [u, v] of [[east, north], [north, east]]) {
            for (let s = -extent; s < extent - 1e-9; s += piece) {
              for (const q of [s, s + piece]) {
                lines.push(origin.clone().addScaledVector(u, k).addScaledVector(v, q).normalize().multiplyScalar(R + 0.02).sub(origin));
              }
            }
          }
        }
      };
      add(10, 200, 20);
      add(1000, 20000, 500);
      const grid = new THREE.LineSegments(new THREE.BufferGeometry().setFromPoints(lines),
        new THREE.LineBasicMaterial({ color: 0x6e3a1e }));
      grid.position.copy(origin);
      this.root.add(grid);
      this.site = up;
    }

    addPath(points, colour) {
      if (points.length < 2) return;
      const base = points[0];
      const rel = points.map((p) => new THREE.Vector3(p[0] - base[0], p[1] - base[1], p[2] - base[2]));
      const line = new THREE.Line(new THREE.BufferGeometry().setFromPoints(rel), new THREE.LineBasicMaterial({ color: colour }));
      line.position.set(base[0], base[1], base[2]);
      line.frustumCulled = false;
      this.paths.add(line);
    }

    addMarker(point, colour) {
      const m = new THREE.Mesh(new THREE.OctahedronGeometry(1), new THREE.MeshBasicMaterial({ color: colour }));
      m.position.set(point[0], point[1], point[2]);
      m.userData.marker = true;
      this.paths.add(m);
      return m;
    }

    // One moment of the world: {t, sun, earth, vessels: [state]}, each state naming its vessel
    // by index. Vessels absent from the frame are hidden.
    applyFrame(frame) {
      const seen = new Set();
      for (const s of frame.vessels) {
        const v = this.vessels[s.vessel];
        if (!v) continue;
        v.apply(s);
        seen.add(s.vessel);
      }
      this.vessels.forEach((v, i) => { if (!seen.has(i)) v.group.visible = false; });
      this.sun = frame.sun;
      this.earth = frame.earth;
      this.frame = frame;
    }

    // Whether all the ground the camera can see lies on the site's cap.
    horizonOnSite() {
      if (!this.site) return false;
      const R = this.planet.radius;
      const eye = this.toWorld(this.camera.position.toArray());  // the mirror is its own inverse
      const horizon = eye.length() > R ? Math.acos(R / eye.length()) : 0;
      return eye.angleTo(this.site) + horizon < 0.98 * SITE_RADIUS / R;
    }

    // Whether the planet hides a point of the drawing's world from the camera (a point on the
    // ground, seen from above it, is not hidden).
    behindPlanet(point) {
      const R = 0.9999 * this.planet.radius;
      const eye = this.camera.position, ray = point.clone().sub(eye);
      const reach = ray.length();
      if (!(reach > 0) || eye.lengthSq() <= R * R) return false;
      ray.divideScalar(reach);
      const b = eye.dot(ray), disc = b * b - (eye.lengthSq() - R * R);
      return disc > 0 && -b - Math.sqrt(disc) < reach && b < 0;
    }

    // host planet-frame point or direction to the drawing's world
    toWorld(p) { return new THREE.Vector3(p[0], p[1], -p[2]); }

    // A camera's offset (drawing world) from a vessel at `pos` (host planet frame), d away at an
    // azimuth and elevation of its local horizon frame.
    orbitOffset(pos, az, el, d) {
      const up = this.toWorld(pos).normalize();
      let east = new THREE.Vector3(0, 1, 0).cross(up);
      if (east.lengthSq() < 1e-12) east = new THREE.Vector3(1, 0, 0);
      east.normalize();
      const north = new THREE.Vector3().crossVectors(up, east);
      const h = Math.cos(el);
      return east.multiplyScalar(h * Math.cos(az) * d).addScaledVector(north, h * Math.sin(az) * d)
        .addScaledVector(up, Math.sin(el) * d);
    }

    // Where a point of the drawing's world shows on a w x h view, in pixels, or null when it is
    // off screen or behind the planet.
    screenPoint(worldPoint, w, h) {
      const p = worldPoint.clone().project(this.camera);
      const on = p.z < 1 && p.z > -1 && Math.abs(p.x) < 1.2 && Math.abs(p.y) < 1.2 && !this.behindPlanet(worldPoint);
      return on ? [Math.round(((p.x + 1) / 2) * w), Math.round(((1 - p.y) / 2) * h)] : null;
    }

    resize(w, h) {
      this.renderer.setSize(w, h, false);
      this.camera.aspect = w / Math.max(1, h);
      this.camera.updateProjectionMatrix();
    }

    // Draws from a camera looking at `target` (host planet frame) from `offset` (drawing world),
    // with `up` the local vertical; the Sun and Earth arrows start at the target.
    render(target, offset, reach) {
      const t = this.toWorld(target);
      this.camera.position.copy(t).add(offset);
      this.camera.up.copy(this.toWorld(target).normalize());
      this.camera.lookAt(t);
      this.camera.near = Math.max(0.02, offset.length() / 2000);
      this.camera.updateProjectionMatrix();
      this.sphere.visible = !this.horizonOnSite();
      const len = reach;
      for (const [arrow, d] of [[this.sunArrow, this.sun], [this.earthArrow, this.earth]]) {
        const dir = V3(d);
        arrow.visible = dir.lengthSq() > 0.5;
        if (!arrow.visible) continue;
        arrow.position.set(target[0], target[1], target[2]);
        arrow.setDirection(dir.normalize());
        arrow.setLength(len, 0.15 * len, 0.06 * len);
      }
      const sunDir = this.toWorld(this.sun);
      if (sunDir.lengthSq() > 0.5) {
        this.sunLight.position.copy(t).addScaledVector(sunDir.normalize(), 1e4);
        this.sunLight.target.position.copy(t);
      }
      // markers keep a size on screen
      const scale = offset.length() * 0.008;
      this.paths.children.forEach((m) => { if (m.userData.marker) m.scale.setScalar(scale); });
      this.renderer.render(this.scene, this.camera);
    }
  }

  // Shows a label at a screen point (hides it at null). Labels move by transform and are touched
  // only when they change: no layout, and no repainting of the ones that stand still.
  function placeLabel(el, at, text) {
    const on = at !== null;
    if (el.hidden === on) el.hidden = !on;
    if (!on) return;
    const moved = `translate(${at[0]}px, ${at[1]}px)`;
    if (el.placedAt !== moved) el.style.transform = el.placedAt = moved;
    if (text !== undefined && el.textContent !== text) el.textContent = text;
  }

  return { Scene, componentTransforms, groupTransform, restDirection, placeLabel, CLASS_HINTS };
})();
