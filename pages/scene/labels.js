// Labels over the 3-D view: placed where their points show, hidden where the planet or a
// vessel's body stands in front of their point, and laid out so that none covers another (the
// more important first; a label with no free place beside its point waits until one frees up).
// They move by transform and are touched only when they change.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.Labels = (() => {
  const HEIGHT = 16, CHAR = 6.6, PAD = 3;
  // where a label may sit relative to its point: right, left, above, below
  const SPOTS = [[8, -HEIGHT / 2], [-8, -HEIGHT / 2, true], [8, -HEIGHT - 6], [8, 6]];

  return class Labels {
    constructor(container) {
      this.container = container;
      this.items = new Map();  // key -> {el, text, cls}
      this.raycaster = new THREE.Raycaster();
    }

    element(key, cls) {
      let it = this.items.get(key);
      if (!it) {
        const el = document.createElement("div");
        el.className = `label ${cls}`;
        el.hidden = true;
        this.container.appendChild(el);
        it = { el, text: "", placed: "" };
        this.items.set(key, it);
      }
      return it;
    }

    // Lays out this moment's labels: [{key, cls, text, world (drawing world point), priority,
    // owner (a vessel group its point belongs to, whose own body does not hide it)}], from the
    // scene's camera on a w x h view; every other label is hidden.
    layout(scene, wanted, w, h, steady = false) {
      this.steady = steady;
      const cam = scene.camera;
      const occluders = scene.vessels.filter((v) => v.group.visible).map((v) => ({ v, bodies: v.bodies() }));
      const placed = [];
      this.placed = placed;
      const used = new Set();
      wanted.sort((a, b) => b.priority - a.priority);
      for (const l of wanted) {
        const it = this.element(l.key, l.cls);
        used.add(l.key);
        const at = this.project(l.world, cam, w, h);
        if (!at || this.hidden(scene, l, occluders)) { this.show(it, null); continue; }
        const width = l.text.length * CHAR + 2 * PAD;
        let spot = null;
        for (const [dx, dy, left] of SPOTS) {
          const x = left ? at[0] + dx - width : at[0] + dx, y = at[1] + dy;
          const r = { x, y, w: width, h: HEIGHT };
          if (x < 0 || y < 0 || x + width > w || y + HEIGHT > h) continue;
          if (placed.some((p) => r.x < p.x + p.w && p.x < r.x + r.w && r.y < p.y + p.h && p.y < r.y + r.h)) continue;
          spot = r;
          break;
        }
        if (!spot) { this.show(it, null); continue; }
        placed.push({ ...spot, text: l.text, key: l.key });
        this.show(it, [spot.x, spot.y], l.text);
      }
      for (const [key, it] of this.items) if (!used.has(key)) this.show(it, null);
    }

    project(world, cam, w, h) {
      const p = world.clone().project(cam);
      if (!(p.z > -1 && p.z < 1) || Math.abs(p.x) > 1 || Math.abs(p.y) > 1) return null;
      return [((p.x + 1) / 2) * w, ((1 - p.y) / 2) * h];
    }

    // Whether the planet or another vessel's body is between the eye and the label's point.
    hidden(scene, l, occluders) {
      const eye = scene.camera.position, to = l.world.clone().sub(eye);
      const dist = to.length();
      if (!(dist > 0)) return false;
      const dir = to.divideScalar(dist);
      // the planet: its centre in the drawing's world, a ray that meets it short of the point
      if (scene.hasGround) {
        const c = scene.toWorld([0, 0, 0]), R = 0.99995 * scene.planet.radius;
        const oc = eye.clone().sub(c), b = oc.dot(dir), q = oc.lengthSq() - R * R;
        const disc = b * b - q;
        if (q > 0 && disc > 0 && -b - Math.sqrt(disc) < dist && b < 0) return true;
      }
      this.raycaster.set(eye, dir);
      this.raycaster.far = dist * 0.999;
      for (const { v, bodies } of occluders) {
        if (v.group === l.owner) continue;
        if (this.raycaster.intersectObjects(bodies, false).some((hit) => hit.object.isMesh)) return true;
      }
      return false;
    }

    // While the view draws frame after frame (`steady`), a label's text is redrawn at most four
    // times a second (numbers that change every frame cost software rendering a raster each
    // time); it moves every frame.
    show(it, at, text) {
      const on = at !== null;
      if (it.el.hidden === on) it.el.hidden = !on;
      if (!on) return;
      const moved = `translate(${Math.round(at[0])}px, ${Math.round(at[1])}px)`;
      if (it.placed !== moved) it.el.style.transform = it.placed = moved;
      const now = performance.now();
      if (text !== undefined && it.text !== text && (!this.steady || now - (it.written || 0) > 250 || !it.text)) {
        it.el.textContent = it.text = text;
        it.written = now;
      }
    }

    // The labels shown now, where they stand: [{key, text, x, y, w, h}] (pixels).
    shown() { return (this.placed || []).slice(); }
  };
})();
