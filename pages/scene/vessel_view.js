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
