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
