// One vessel as drawn: its model's parts placed by its attitude, moved by its animations, shown
// or hidden as the frames say of its meshes, with its plumes; and what the drawing can tell of
// itself (its bounding box, its lowest point) for the pages and their tests.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.VesselView = (() => {
  const { componentTransforms, groupTransform, animated } = QuarnScene.animation;

  return class VesselView {
    constructor(geom) {
      this.geom = geom;
      this.group = new THREE.Group();
      this.group.visible = false;
      this.group.userData.vessel = geom.name;
      const model = QuarnScene.models.build(geom);
      // the animated parts: [{node, mesh, group}]
      this.moving = [];
      this.meshes = model.meshes.map((m) => {
        if (!m) return null;
        const holder = new THREE.Group();
        holder.position.set(m.offset[0], m.offset[1], m.offset[2]);
        for (const { group, node } of m.groups) {
          holder.add(node);
          if (group >= 0 && animated(geom, m.index, group)) {
            node.matrixAutoUpdate = false;
            this.moving.push({ node, mesh: m.index, group });
          }
        }
        this.group.add(holder);
        return holder;
      });
      // the heat of entry: each vessel its own glow, as bright as the air heats it
      this.heat = [];
      this.group.traverse((o) => {
        if (o.userData.kind !== "heat") return;
        o.material = o.material.clone();
        this.heat.push(o);
      });
      this.own = new THREE.Group();
      for (const { node } of model.own) this.own.add(node);
      this.group.add(this.own);
      this.plumes = new QuarnScene.plumes.Plumes(geom, this.group);
      this.radius = this.boundingRadius();
    }

    // One moment of this vessel: {pos, q, alt, speed, anims, thrust, streams, meshes, ...}, the
    // host planet frame; t is the frame's time, for what flows; air the planet's {scaleHeight}.
    apply(s, t, air) {
      this.group.visible = true;
      this.group.position.set(s.pos[0], s.pos[1], s.pos[2]);
      this.group.quaternion.set(s.q[0], s.q[1], s.q[2], s.q[3]).normalize();
      this.meshes.forEach((h, i) => { if (h) h.visible = (s.meshes[i] ?? 1) > 0; });
      if (this.moving.length) {
        const transforms = componentTransforms(this.geom, s.anims);
        for (const p of this.moving) p.node.matrix.copy(groupTransform(this.geom, transforms, p.mesh, p.group));
      }
      this.plumes.apply(s, t, air);
      if (this.heat.length) {
        // the stagnation heating goes as the root of the density and the cube of the speed
        // (Sutton and Graves): full glow at 5 km/s forty kilometres up on Mars
        const rho = air && air.scaleHeight > 1 ? Math.exp(-Math.max(s.alt, 0) / air.scaleHeight) : 0;
        const heat = Math.min(1, 6 * Math.sqrt(rho) * (s.speed / 4000) ** 3);
        for (const o of this.heat) {
          o.material.opacity = 0.6 * heat;
          o.visible = heat > 0.01;
        }
      }
      this.state = s;
    }

    // The drawn body (no plumes): each visible mesh's objects.
    bodies() {
      const out = [];
      this.group.traverseVisible((o) => { if ((o.isMesh || o.isLineSegments) && !o.userData.effect) out.push(o); });
      return out;
    }

    // Every drawn vertex in the host planet frame, handed to `visit(x, y, z)`.
    eachPoint(visit) {
      this.group.updateMatrixWorld(true);
      const v = new THREE.Vector3();
      const local = new THREE.Matrix4(), toVessel = new THREE.Matrix4().copy(this.group.matrixWorld).invert();
      const vessel = new THREE.Matrix4().compose(this.group.position, this.group.quaternion, new THREE.Vector3(1, 1, 1));
      for (const o of this.bodies()) {
        // the object's place in the vessel frame, then the vessel's in the host's planet frame
        local.multiplyMatrices(toVessel, o.matrixWorld).premultiply(vessel);
        const pos = o.geometry.attributes.position;
        for (let i = 0; i < pos.count; i++) {
          v.fromBufferAttribute(pos, i).applyMatrix4(local);
          visit(v.x, v.y, v.z);
        }
      }
    }

    // The drawn bounding box, host planet frame or, given a vessel's view, that vessel's frame:
    // {min: [x, y, z], max: [x, y, z]}.
    bounds(frame) {
      const min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
      const to = frame ? new THREE.Matrix4().compose(frame.group.position, frame.group.quaternion, new THREE.Vector3(1, 1, 1)).invert() : null;
      const v = new THREE.Vector3();
      this.eachPoint((x, y, z) => {
        if (to) ({ x, y, z } = v.set(x, y, z).applyMatrix4(to));
        const p = [x, y, z];
        for (let k = 0; k < 3; k++) { min[k] = Math.min(min[k], p[k]); max[k] = Math.max(max[k], p[k]); }
      });
      return { min, max };
    }

    // The height of the lowest drawn point above a sphere of radius R about the planet's centre.
    clearance(R) {
      let low = Infinity;
      this.eachPoint((x, y, z) => { low = Math.min(low, Math.sqrt(x * x + y * y + z * z) - R); });
      return low;
    }

    // The roles its drawing holds ("leg", "panel", ...), once each.
    roles() {
      const out = new Set();
      this.group.traverseVisible((o) => { for (const r of o.userData.roles || []) out.add(r); });
      return [...out];
    }

    // A sphere about the origin holding everything the model could draw (its parts as
    // modelled): what the near plane must keep clear of.
    boundingRadius() {
      const { centre, radius } = this.sphereOf(this.bodiesAll(), false);
      return centre.length() + radius || this.geom.size;
    }
    bodiesAll() {
      const out = [];
      this.group.traverse((o) => { if ((o.isMesh || o.isLineSegments) && !o.userData.effect) out.push(o); });
      return out;
    }

    // The sphere holding what is drawn now: {centre (host planet frame), radius}.
    drawnSphere() {
      const { centre, radius } = this.sphereOf(this.bodies(), true);
      return { centre: centre.applyQuaternion(this.group.quaternion).add(this.group.position), radius };
    }

    // A sphere about the objects' own bounding spheres, vessel frame.
    sphereOf(objects, current) {
      if (current) this.group.updateMatrixWorld(true);
      else this.group.traverse((o) => o.updateMatrix());
      const spheres = [];
      const inv = new THREE.Matrix4().copy(this.group.matrixWorld).invert(), m = new THREE.Matrix4();
      for (const o of objects) {
        if (!o.geometry.boundingSphere) o.geometry.computeBoundingSphere();
        const bs = o.geometry.boundingSphere;
        if (current) m.multiplyMatrices(inv, o.matrixWorld);
        else for (let p = o, first = true; p && p !== this.group; p = p.parent, first = false) {
          if (first) m.copy(p.matrix); else m.premultiply(p.matrix);
        }
        spheres.push({ c: bs.center.clone().applyMatrix4(m), r: bs.radius * m.getMaxScaleOnAxis() });
      }
      if (!spheres.length) return { centre: new THREE.Vector3(), radius: this.geom.size };
      const box = new THREE.Box3();
      for (const s of spheres) box.expandByPoint(s.c.clone().addScalar(s.r)).expandByPoint(s.c.clone().subScalar(s.r));
      const centre = box.getCenter(new THREE.Vector3());
      let radius = 0;
      for (const s of spheres) radius = Math.max(radius, centre.distanceTo(s.c) + s.r);
      return { centre, radius };
    }
  };
})();
