// The host's animation transforms in the vessel frame (4x4, column vectors), so that a model's
// part moves exactly as the module's animation component says: a rotation by the right-hand
// rule about its axis, a translation, a scale about a point, each child after its parent.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.animation = (() => {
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
  // The animation states with some of them set: {animation index: state}.
  function statesWith(geom, at) {
    const s = geom.defaults.slice();
    for (const k of Object.keys(at)) s[k] = at[k];
    return s;
  }
  // The rest-frame direction of a mesh group that points along `dir` (vessel frame) when the
  // animations stand at `at`: how a model learns which way a part must face as modelled.
  function restDirection(geom, mesh, group, dir, at) {
    const t = componentTransforms(geom, statesWith(geom, at));
    const m = new THREE.Matrix3().setFromMatrix4(groupTransform(geom, t, mesh, group)).invert();
    return new THREE.Vector3(dir[0], dir[1], dir[2]).applyMatrix3(m).normalize();
  }
  // Whether any component moves this mesh group.
  const animated = (geom, mesh, group) => geom.components.some((c) => c.mesh === mesh && c.groups.includes(group));

  return { rotationAbout, componentTransforms, groupTransform, statesWith, restDirection, animated };
})();
