// The pieces our vessel models are made of (data/models/): shells turned about an axis, struts,
// boxes, plates, dishes, each coloured per vertex and gathered per mesh group and kind of
// surface into one geometry, so that a whole vessel costs a handful of draw calls.
//
// Every coordinate is the host's, in the vessel frame (+x right, +y up, +z forward, metres).
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.modelKit = (() => {
  const V3 = (a) => (a.isVector3 ? a.clone() : new THREE.Vector3(a[0], a[1], a[2]));
  const Y = new THREE.Vector3(0, 1, 0);

  // The surfaces a model is drawn with: lit and matte, lit and soft (cloth, double-sided
  // everywhere), glowing (lit by nothing), thin lines, and the heat of entry (a glow that
  // shows as much as the air heats the vessel, set by its view).
  const KINDS = ["matte", "cloth", "glow", "lines", "heat"];

  // A matrix that takes the +y axis to `axis` and the origin to `at`.
  function alongAxis(at, axis) {
    const q = new THREE.Quaternion().setFromUnitVectors(Y, V3(axis).normalize());
    return new THREE.Matrix4().compose(V3(at), q, new THREE.Vector3(1, 1, 1));
  }
  // A matrix from a basis (columns x, y, z) and an origin.
  function basis(at, x, y, z) {
    return new THREE.Matrix4().makeBasis(V3(x), V3(y), V3(z)).setPosition(V3(at));
  }

  // The geometry of one mesh group, by kind; `roles` names what it holds ("leg", "panel"...).
  class Part {
    constructor() {
      this.pieces = Object.fromEntries(KINDS.map((k) => [k, []]));
      this.roles = new Set();
      this.meta = {};  // what a model tells of a part beyond its shape (the bus: the side its cells are on)
    }

    // Adds a geometry, coloured, moved by `matrix`; returns this for chaining.
    add(geometry, colour, { matrix = null, kind = "matte", role = null } = {}) {
      const g = geometry.index ? geometry : indexed(geometry);
      if (matrix) g.applyMatrix4(matrix);
      if (!g.attributes.normal) g.computeVertexNormals();
      paint(g, colour);
      this.pieces[kind].push(g);
      if (role) this.roles.add(role);
      return this;
    }

    // A surface turned about an axis: `profile` is [[radius, along], ...] from `at` along
    // `axis`; sharp corners are separate profiles. Open at both ends unless the profile closes.
    lathe(profile, colour, { at = [0, 0, 0], axis = [0, 0, 1], segments = 32, kind, role, phi = 0, arc = Math.PI * 2 } = {}) {
      const pts = profile.map(([r, a]) => new THREE.Vector2(Math.max(r, 0), a));
      const g = new THREE.LatheGeometry(pts, segments, phi, arc);
      return this.add(g, colour, { matrix: alongAxis(at, axis), kind, role });
    }
    // A cylinder (or cone frustum, r1 at a, r2 at b) from a to b.
    tube(a, b, r1, colour, { r2 = r1, segments = 12, capped = true, kind, role } = {}) {
      const pa = V3(a), pb = V3(b), d = pb.clone().sub(pa), len = d.length();
      if (len < 1e-9) return this;
      const g = new THREE.CylinderGeometry(r2, r1, len, segments, 1, !capped);
      g.translate(0, len / 2, 0);
      return this.add(g, colour, { matrix: alongAxis(pa, d), kind, role });
    }
    // A box of `size` centred at `at`, its edges along the basis x, y, z (the vessel's axes
    // unless given); `faces` colours its six faces (+x, -x, +y, -y, +z, -z) where given.
    box(at, size, colour, { x = [1, 0, 0], y = [0, 1, 0], z = [0, 0, 1], faces = null, kind, role } = {}) {
      const g = new THREE.BoxGeometry(size[0], size[1], size[2]);
      this.add(g, colour, { matrix: basis(at, V3(x).normalize(), V3(y).normalize(), V3(z).normalize()), kind, role });
      if (faces) {
        const c = g.attributes.color;
        faces.forEach((f, i) => {
          if (f === null || f === undefined) return;
          const col = new THREE.Color(f);
          for (let v = i * 4; v < i * 4 + 4; v++) c.setXYZ(v, col.r, col.g, col.b);
        });
      }
      return this;
    }
    // A beam of square section from a to b (lattice members, struts).
    beam(a, b, width, colour, opts = {}) {
      const pa = V3(a), pb = V3(b), d = pb.clone().sub(pa), len = d.length();
      if (len < 1e-9) return this;
      const along = d.clone().divideScalar(len);
      const side = Math.abs(along.y) < 0.9 ? new THREE.Vector3().crossVectors(along, Y).normalize()
        : new THREE.Vector3().crossVectors(along, new THREE.Vector3(1, 0, 0)).normalize();
      const up = new THREE.Vector3().crossVectors(side, along);
      return this.box(pa.clone().addScaledVector(d, 0.5), [width, width, len], colour, { x: side, y: up, z: along, ...opts });
    }
    sphere(at, r, colour, { segments = 16, kind, role } = {}) {
      const g = new THREE.SphereGeometry(r, segments, Math.max(4, segments >> 1));
      return this.add(g, colour, { matrix: new THREE.Matrix4().makeTranslation(...V3(at).toArray()), kind, role });
    }
    // A flat outline (points [u, v] in the plane of `u` and `v` through `at`) given a thickness
    // along u x v.
    slab(outline, thickness, colour, { at = [0, 0, 0], u = [1, 0, 0], v = [0, 0, 1], kind, role } = {}) {
      const shape = new THREE.Shape(outline.map(([a, b]) => new THREE.Vector2(a, b)));
      const g = new THREE.ExtrudeGeometry(shape, { depth: thickness, bevelEnabled: false, curveSegments: 8 });
      g.translate(0, 0, -thickness / 2);
      const U = V3(u).normalize(), Vv = V3(v).normalize();
      return this.add(g, colour, { matrix: basis(at, U, Vv, new THREE.Vector3().crossVectors(U, Vv)), kind, role });
    }
    // Straight lines: [[a, b], ...].
    lines(pairs, colour, { role } = {}) {
      const pos = [];
      for (const [a, b] of pairs) pos.push(...V3(a).toArray(), ...V3(b).toArray());
      const g = new THREE.BufferGeometry();
      g.setAttribute("position", new THREE.Float32BufferAttribute(pos, 3));
      g.setIndex([...Array(pos.length / 3).keys()]);
      g.setAttribute("normal", new THREE.Float32BufferAttribute(new Array(pos.length).fill(0), 3));
      return this.add(g, colour, { kind: "lines", role });
    }

    // The part as drawable objects under one group (empty kinds leave nothing behind).
    build(materials) {
      const node = new THREE.Group();
      for (const kind of KINDS) {
        const list = this.pieces[kind];
        if (!list.length) continue;
        const g = merge(list);
        const obj = kind === "lines" ? new THREE.LineSegments(g, materials.lines) : new THREE.Mesh(g, materials[kind]);
        obj.userData.kind = kind;
        obj.castShadow = kind === "matte" || kind === "cloth";
        if (kind === "heat") obj.userData.effect = true;
        node.add(obj);
      }
      node.userData.roles = [...this.roles];
      Object.assign(node.userData, this.meta);
      return node;
    }
  }

  function indexed(g) {
    const n = g.attributes.position.count;
    g.setIndex([...Array(n).keys()]);
    return g;
  }
  function paint(g, colour) {
    const c = new THREE.Color(colour);
    const n = g.attributes.position.count, a = new Float32Array(n * 3);
    for (let i = 0; i < n; i++) a.set([c.r, c.g, c.b], i * 3);
    g.setAttribute("color", new THREE.BufferAttribute(a, 3));
  }
  // One geometry of many, each with position, normal and colour.
  function merge(list) {
    let verts = 0, idx = 0;
    for (const g of list) { verts += g.attributes.position.count; idx += g.index.count; }
    const pos = new Float32Array(verts * 3), nor = new Float32Array(verts * 3), col = new Float32Array(verts * 3);
    const index = new (verts > 65535 ? Uint32Array : Uint16Array)(idx);
    let v = 0, i = 0;
    for (const g of list) {
      pos.set(g.attributes.position.array, v * 3);
      nor.set(g.attributes.normal.array, v * 3);
      col.set(g.attributes.color.array, v * 3);
      const src = g.index.array;
      for (let k = 0; k < src.length; k++) index[i + k] = src[k] + v;
      v += g.attributes.position.count;
      i += src.length;
      g.dispose();
    }
    const out = new THREE.BufferGeometry();
    out.setAttribute("position", new THREE.BufferAttribute(pos, 3));
    out.setAttribute("normal", new THREE.BufferAttribute(nor, 3));
    out.setAttribute("color", new THREE.BufferAttribute(col, 3));
    out.setIndex(new THREE.BufferAttribute(index, 1));
    out.computeBoundingSphere();
    return out;
  }

  // The light on the vessels, in the camera's frame, set by the scene before each drawing.
  const light = {
    sunDir: { value: new THREE.Vector3(0, 1, 0) }, sunColour: { value: new THREE.Color(0) },
    upDir: { value: new THREE.Vector3(0, 1, 0) }, skyColour: { value: new THREE.Color(0) }, groundColour: { value: new THREE.Color(0) },
    fillDir: { value: new THREE.Vector3(0, 0, 1) }, fillColour: { value: new THREE.Color(0) },
  };
  // Lit per vertex, both sides: software rendering cannot afford lighting per pixel, and the
  // models' smooth shells and flat plates look the same either way.
  const litVertex = /* glsl */ `
    uniform vec3 sunDir, sunColour, upDir, skyColour, groundColour, fillDir, fillColour;
    varying vec3 vFront, vBack;
    vec3 lit(vec3 n) {
      return sunColour * max(dot(n, sunDir), 0.0) + mix(groundColour, skyColour, 0.5 + 0.5 * dot(n, upDir))
        + fillColour * max(dot(n, fillDir), 0.0);
    }
    void main() {
      vec3 n = normalize(normalMatrix * normal);
      vFront = color * lit(n);
      vBack = color * lit(-n);
      gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    }
  `;
  const litFragment = /* glsl */ `
    varying vec3 vFront, vBack;
    void main() { gl_FragColor = vec4(gl_FrontFacing ? vFront : vBack, 1.0); }
  `;

  // The materials every model shares: vertex colours carry the paint.
  let shared = null;
  function materials() {
    if (shared) return shared;
    const lit = () => new THREE.ShaderMaterial({ vertexShader: litVertex, fragmentShader: litFragment, uniforms: light,
      vertexColors: true, side: THREE.DoubleSide });
    shared = {
      matte: lit(),
      cloth: lit(),
      glow: new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }),
      lines: new THREE.LineBasicMaterial({ vertexColors: true }),
      heat: new THREE.MeshBasicMaterial({ vertexColors: true, transparent: true, opacity: 0, blending: THREE.AdditiveBlending,
        depthWrite: false, side: THREE.DoubleSide }),
    };
    return shared;
  }

  return { Part, materials, light, V3 };
})();
