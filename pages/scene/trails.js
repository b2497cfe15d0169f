// A vessel's path as a line: points relative to its first one (so that a path thousands of
// kilometres long keeps centimetres near where the vessel is), in a buffer that grows by
// doubling up to a bound and then keeps every other point; the line is drawn up to a count,
// so that a replay shows the path so far, and a last piece reaches the vessel where it is now.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.Trail = (() => {
  const FIRST = 8;  // points; doubled as the path grows

  return class Trail {
    constructor(colour, limit = 1 << 14) {
      this.limit = limit;
      this.base = null;
      this.n = 0;
      this.every = 1;    // points offered per point kept
      this.offered = 0;
      this.times = [];
      const material = new THREE.LineBasicMaterial({ color: colour, transparent: true, opacity: 0.85 });
      this.line = new THREE.Line(new THREE.BufferGeometry(), material);
      this.tip = new THREE.Line(new THREE.BufferGeometry(), material);
      this.tip.geometry.setAttribute("position", new THREE.BufferAttribute(new Float32Array(6), 3));
      this.group = new THREE.Group();
      this.group.add(this.line, this.tip);
      for (const l of [this.line, this.tip]) l.frustumCulled = false;
      this.allocate(FIRST);
      this.shown = 0;
    }

    allocate(capacity) {
      const old = this.line.geometry.getAttribute("position");
      const array = new Float32Array(capacity * 3);
      if (old) array.set(old.array.subarray(0, this.n * 3));
      this.line.geometry.dispose();
      this.line.geometry = new THREE.BufferGeometry();
      this.line.geometry.setAttribute("position", new THREE.BufferAttribute(array, 3));
      this.line.geometry.setDrawRange(0, this.shown || 0);
    }

    // Adds a point (host planet frame) at time t; returns whether it was kept.
    add(p, t) {
      if (this.offered++ % this.every !== 0) return false;
      if (!this.base) {
        this.base = p.slice();
        this.group.position.set(p[0], p[1], p[2]);
      }
      let attr = this.line.geometry.getAttribute("position");
      if (this.n === attr.count) {
        if (attr.count < this.limit) {
          this.allocate(Math.min(this.limit, attr.count * 2));
        } else {
          // full: keep every other point, and from now on every other point offered
          const a = attr.array;
          for (let i = 0; i < this.n / 2; i++) a.copyWithin(i * 3, i * 6, i * 6 + 3);
          this.n = Math.floor(this.n / 2);
          this.times = this.times.filter((_, i) => i % 2 === 0);
          this.every *= 2;
        }
        attr = this.line.geometry.getAttribute("position");
      }
      attr.setXYZ(this.n++, p[0] - this.base[0], p[1] - this.base[1], p[2] - this.base[2]);
      attr.needsUpdate = true;
      this.times.push(t);
      return true;
    }

    // Shows the points kept up to time t and a last piece to `now` (where the vessel is), or
    // every point kept when `whole`.
    show(t, now, whole = false) {
      let k = this.n;
      if (!whole) {
        let lo = 0, hi = this.n;  // first point after t
        while (lo < hi) {
          const mid = (lo + hi) >> 1;
          if (this.times[mid] <= t) lo = mid + 1; else hi = mid;
        }
        k = lo;
      }
      this.shown = k;
      this.line.geometry.setDrawRange(0, k);
      this.tip.visible = !whole && k > 0 && !!now;
      if (this.tip.visible) {
        const a = this.line.geometry.getAttribute("position"), tip = this.tip.geometry.getAttribute("position");
        tip.setXYZ(0, a.getX(k - 1), a.getY(k - 1), a.getZ(k - 1));
        tip.setXYZ(1, now[0] - this.base[0], now[1] - this.base[1], now[2] - this.base[2]);
        tip.needsUpdate = true;
      }
    }

    // The kept point nearest before time t (host planet frame), or null.
    pointBefore(t) {
      let lo = 0, hi = this.n;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (this.times[mid] < t) lo = mid + 1; else hi = mid;
      }
      if (lo === 0) return null;
      const a = this.line.geometry.getAttribute("position");
      return [a.getX(lo - 1) + this.base[0], a.getY(lo - 1) + this.base[1], a.getZ(lo - 1) + this.base[2]];
    }

    // How many points the line draws now.
    drawn() { return this.shown + (this.tip.visible ? 1 : 0); }
  };
})();
