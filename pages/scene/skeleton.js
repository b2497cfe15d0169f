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
