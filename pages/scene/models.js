// Where a vessel's drawing comes from: our own models (data/models/), found by the names the
// modules use (a mesh's file name, or a vessel class for a class that loads no mesh), or, for a
// class we have no model of, a stand-in built from its set-up as the host knows it.
"use strict";
var QuarnScene = QuarnScene || {};

// The registry the model files fill in. A mesh builder gets a Mesh (its groups by the numbers
// the modules' animations use) and the set-up of the vessel that loads it; a class builder the
// same for the parts that belong to no mesh; a shape is a builder that other models reuse.
var QuarnModels = QuarnModels || (() => {
  const meshes = new Map(), classes = new Map(), shapes = new Map();
  return {
    mesh(name, build) { meshes.set(name, build); },
    vessel(className, build) { classes.set(className, build); },
    shape(name, build) { shapes.set(name, build); },
    // Draws a registered shape into `mesh` (its own groups), with its own arguments.
    use(name, mesh, ...args) {
      const s = shapes.get(name);
      if (!s) throw new Error(`no model shape ${name}`);
      return s(mesh, ...args);
    },
    meshBuilder: (name) => meshes.get(name),
    classBuilder: (name) => classes.get(name),
  };
})();

QuarnScene.models = (() => {
  const { Part, materials, V3 } = QuarnScene.modelKit;

  // The groups of one mesh as a model draws them: group -1 holds what no animation moves.
  class Mesh {
    constructor() { this.parts = new Map(); }
    group(n = -1) {
      if (!this.parts.has(n)) this.parts.set(n, new Part());
      return this.parts.get(n);
    }
    // Each group's objects: [{group, node}].
    build() {
      const m = materials();
      return [...this.parts].map(([group, part]) => ({ group, node: part.build(m) }));
    }
  }

  // A vessel's drawing: each mesh of its set-up that a model draws, with its offset and its
  // groups, and the class's own parts, or the stand-in when nothing of ours exists.
  function build(geom) {
    const meshes = geom.meshes.map((m, index) => {
      const builder = QuarnModels.meshBuilder(m.name);
      if (!builder) return null;
      const mesh = new Mesh();
      builder(mesh, geom);
      return { index, offset: m.offset, groups: mesh.build() };
    });
    const classBuilder = QuarnModels.classBuilder(geom.class);
    let own = null;
    if (classBuilder) {
      const mesh = new Mesh();
      classBuilder(mesh, geom);
      own = mesh.build();
    }
    const modelled = meshes.some(Boolean) || own !== null;
    return { meshes, own: modelled ? own || [] : standIn(geom) };
  }

  // ---- the stand-in: what the set-up says of a class we have not modelled

  const GREY = 0x9aa3b2, LEG = 0xcfd3da;

  // Body extents from the cross-sections: a box whose faces have those areas, centred on the
  // origin unless that puts it through the ground its touchdown points stand on.
  function standIn(geom) {
    const part = new Part();
    const [ax, ay, az] = geom.cs.map((a) => Math.max(a, 1e-4));
    const dims = [Math.sqrt((ay * az) / ax), Math.sqrt((ax * az) / ay), Math.sqrt((ax * ay) / az)];
    const centre = new THREE.Vector3();
    const normal = baseNormal(geom.touchdown);
    if (normal) {
      const base = V3(geom.touchdown[0]).dot(normal);
      const reach = (Math.abs(normal.x) * dims[0] + Math.abs(normal.y) * dims[1] + Math.abs(normal.z) * dims[2]) / 2;
      if (reach > base) centre.copy(normal).multiplyScalar(base - reach);
    }
    part.box(centre, dims, GREY);
    // legs from the body to each touchdown point that lies outside it
    const half = new THREE.Vector3(...dims).multiplyScalar(0.5);
    for (const p of geom.touchdown) {
      const foot = V3(p);
      const d = foot.clone().sub(centre);
      const inside = Math.abs(d.x) <= half.x + 1e-6 && Math.abs(d.y) <= half.y + 1e-6 && Math.abs(d.z) <= half.z + 1e-6;
      if (inside) continue;
      let t = 1;
      for (let i = 0; i < 3; i++) if (Math.abs(d.getComponent(i)) > 1e-9) t = Math.min(t, half.getComponent(i) / Math.abs(d.getComponent(i)));
      part.tube(d.clone().multiplyScalar(t).add(centre), foot, 0.012 * geom.size + 0.01, LEG, { segments: 6, role: "leg" });
    }
    return [{ group: -1, node: part.build(materials()) }];
  }

  // The normal of the base the first three touchdown points define, toward the ground.
  function baseNormal(td) {
    if (td.length < 3) return null;
    const [p1, p2, p3] = td.map(V3);
    const n = new THREE.Vector3().crossVectors(p2.clone().sub(p1), p3.clone().sub(p1));
    return n.lengthSq() > 0 ? n.normalize() : null;
  }

  return { build };
})();
