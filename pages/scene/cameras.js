// Where the eye is, for each way of looking: chase (behind the vessel's motion, as far as what
// it is now needs), orbit (about the vessel, turned by the user), free (the same, with the
// point looked at panned away from the vessel), and site (a person standing at the landing
// site, looking at the vessel). Each gives an eye and a target in host numbers.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.cameras = (() => {
  const V3 = (a) => (a.isVector3 ? a.clone() : new THREE.Vector3(a[0], a[1], a[2]));
  const FOV = 50;  // degrees, vertical
  const EYE_HEIGHT = 1.7;  // m: a person's
  const MODES = ["chase", "orbit", "free", "site"];

  // The local horizon frame at a point: east, north, up (host numbers).
  function horizonFrame(p) {
    const up = V3(p).normalize();
    let east = new THREE.Vector3(0, 1, 0).cross(up);
    if (east.lengthSq() < 1e-12) east = new THREE.Vector3(1, 0, 0);
    east.normalize();
    return { east, north: new THREE.Vector3().crossVectors(up, east), up };
  }

  // How far to stand to see a sphere of radius r whole, with some room about it.
  const framing = (r) => Math.max(3, (1.5 * r) / Math.tan((FOV * Math.PI) / 360));

  // The user's part of a camera: turns, distance, pan; what a reset goes back to.
  class Rig {
    constructor() { this.reset(); }
    reset() {
      this.az = 0.8;     // rad, from east toward north, of the eye about the target
      this.el = 0.35;    // rad above the target's horizon
      this.zoom = 1;     // times the framing distance
      this.pan = new THREE.Vector3();  // m, east, north, up of the target
    }

    // eye, target and field of view (degrees, vertical) for a mode. v: {centre (host point of
    // the drawn sphere), radius, back (unit host direction the vessel came from, or null)};
    // site: host point on the ground.
    place(mode, v, site) {
      const f = horizonFrame(v.centre);
      const d = framing(v.radius) * this.zoom;
      if (mode === "site" && site) {
        // a person at the site, with a lens that keeps the vessel a fair size in view however
        // far it is (the wheel zooms)
        const s = horizonFrame(site);
        const eye = V3(site).addScaledVector(s.up, EYE_HEIGHT);
        const across = (2 * Math.atan(v.radius / Math.max(eye.distanceTo(v.centre), v.radius)) * 180) / Math.PI;
        const fov = Math.min(FOV, Math.max(2, 6 * across)) * Math.min(1, this.zoom);
        return { eye, target: v.centre.clone(), fov };
      }
      if (mode === "chase") {
        // behind the motion and a little to its side and above: what trails behind a vessel
        // (a parachute) does not hide it
        let back = v.back ? v.back.clone() : null;
        if (back) back.addScaledVector(f.up, -back.dot(f.up));
        if (!back || back.lengthSq() < 1e-8) back = f.north.clone().negate();
        back.normalize();
        const side = new THREE.Vector3().crossVectors(f.up, back);
        const eye = v.centre.clone().addScaledVector(back, 0.78 * d).addScaledVector(side, 0.5 * d)
          .addScaledVector(f.up, 0.38 * d);
        return { eye, target: v.centre.clone(), fov: FOV };
      }
      const target = v.centre.clone();
      if (mode === "free") target.addScaledVector(f.east, this.pan.x).addScaledVector(f.north, this.pan.y).addScaledVector(f.up, this.pan.z);
      const h = Math.cos(this.el);
      const eye = target.clone().addScaledVector(f.east, h * Math.cos(this.az) * d).addScaledVector(f.north, h * Math.sin(this.az) * d)
        .addScaledVector(f.up, Math.sin(this.el) * d);
      return { eye, target, fov: FOV };
    }

    // A drag of the screen by (dx, dy) pixels: turns the eye, or in `pan` moves the target along
    // the ground (by the screen's scale at the target, `perPixel` m).
    drag(dx, dy, pan, perPixel) {
      if (!pan) {
        this.az -= dx * 0.008;
        this.el = Math.max(-1.45, Math.min(1.5, this.el + dy * 0.008));
        return;
      }
      // the screen's right and its up projected on the ground
      const right = [-Math.sin(this.az), Math.cos(this.az)], toward = [-Math.cos(this.az), -Math.sin(this.az)];
      this.pan.x += (-dx * right[0] + dy * toward[0]) * perPixel;
      this.pan.y += (-dx * right[1] + dy * toward[1]) * perPixel;
    }
    wheel(delta) { this.zoom = Math.max(0.02, Math.min(5000, this.zoom * Math.exp(delta * 0.001))); }
  }

  // Where a person watching a landing stands: this far from where it touched down, on the
  // side away from the other vessels at rest near it (frame: the moment they rest).
  const OBSERVER_DISTANCE = 30;
  function observerSpot(touchdown, frame, R) {
    const f = horizonFrame(touchdown);
    const near = frame ? frame.vessels.map((s) => V3(s.pos)).filter((p) => p.distanceTo(touchdown) < 500) : [];
    let best = null, bestGap = -1;
    for (let k = 0; k < 8; k++) {
      const a = (k / 8) * 2 * Math.PI;
      const p = touchdown.clone().addScaledVector(f.east, OBSERVER_DISTANCE * Math.cos(a))
        .addScaledVector(f.north, OBSERVER_DISTANCE * Math.sin(a)).setLength(R);
      const gap = near.reduce((g, q) => Math.min(g, q.distanceTo(p)), Infinity);
      if (gap > bestGap + 1e-6) { best = p; bestGap = gap; }
    }
    return best;
  }

  return { Rig, MODES, horizonFrame, observerSpot };
})();
