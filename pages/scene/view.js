// The 3-D view both pages show: the scene fed with frames, the camera the user chose, each
// vessel's trail, the labels, a height cue under the vessel followed and a scale bar. A page
// hands it frames (and, for the trails, every position it learns of); what else the page
// shows around the view (controls, panels) is the page's own.
"use strict";
var QuarnScene = QuarnScene || {};

QuarnScene.View = (() => {
  const { Rig, MODES } = QuarnScene.cameras;
  const { height } = QuarnScene.numbers;
  const V3 = (a) => (a.isVector3 ? a.clone() : new THREE.Vector3(a[0], a[1], a[2]));
  const HEIGHT_CUE = 30e3;  // m: the drop line to the ground below this height
  const NICE = [1, 2, 5];

  return class View {
    // element: the view's box (the canvas and a labels layer inside it); planet {name, radius}
    constructor(element, canvas, labels, planet) {
      this.element = element;
      this.scene = new QuarnScene.Scene(canvas, planet);
      this.labels = new QuarnScene.Labels(labels);
      this.rig = new Rig();
      this.mode = "chase";
      this.follow = 0;
      this.paths = "sofar";   // "sofar", "whole" or "none"
      this.showLabels = true;
      this.events = [];       // moments marked: {t, vessel, names, pos (host point), marker}
      this.site = null;       // host point on the ground where the landing was
      this.observer = null;   // and where a person watching it stands
      this.frame = null;
      this.size = { w: 1, h: 1 };
      this.draws = [];        // times of recent draws, for the frame rate
      this.scale = this.overlay();
      this.cue = this.heightCue();
      this.markers = new THREE.Group();
      this.scene.root.add(this.markers);
      this.input(canvas);
    }

    addVessel(geom) { return this.scene.addVessel(geom); }
    vesselIndex(name) { return this.scene.vessels.findIndex((v) => v.geom.name === name); }

    // A position of a vessel (by index) at time t, for its trail.
    addTrailPoint(vessel, pos, t) { this.scene.trail(vessel).add(pos, t); }

    // Moments worth a marker: {t, event, vessel, pos}. Those at one place and time share one.
    setEvents(events) {
      this.events = [];
      for (const e of events) {
        const same = this.events.find((x) => x.vessel === e.vessel && Math.abs(x.t - e.t) < 0.05);
        if (same) { if (!same.names.includes(e.event)) same.names.push(e.event); continue; }
        this.events.push({ t: e.t, vessel: e.vessel, pos: e.pos, names: [e.event] });
      }
      this.markers.clear();
      for (const e of this.events) {
        const m = new THREE.Mesh(new THREE.OctahedronGeometry(1), new THREE.MeshBasicMaterial({ color: 0xffc04d }));
        m.position.set(e.pos[0], e.pos[1], e.pos[2]);
        e.marker = m;
        this.markers.add(m);
      }
    }

    // The site (host point on the ground: where the landing was, or the vessels stand); a person
    // watching stands a little away from it, clear of the vessels resting there at `frame`.
    setSite(point, frame, name = "landing site") {
      this.siteName = name;
      const R = this.scene.planet.radius;
      const p = V3(point).setLength(R);
      this.site = p.toArray();
      this.observer = QuarnScene.cameras.observerSpot(p, frame, R).toArray();
      this.scene.setSite(this.site);
    }
    setFrame(frame) {
      this.frame = frame;
      this.scene.applyFrame(frame);
    }
    setMode(mode) { if (MODES.includes(mode)) this.mode = mode; }
    resetCamera() { this.rig.reset(); }

    resize(w, h) {
      this.size = { w: Math.max(1, w), h: Math.max(1, h) };
      this.scene.resize(this.size.w, this.size.h);
    }

    // The followed vessel's state in the frame, or the first vessel's.
    followed() {
      const f = this.frame;
      if (!f || !f.vessels.length) return null;
      return f.vessels.find((s) => s.vessel === this.follow) || f.vessels[0];
    }

    // The sphere a camera frames for a vessel: the drawn sphere of what it rides on, if it
    // rides (a lander in its capsule is framed with the capsule), about its drawn centre.
    framed(s) {
      const byIndex = (i) => this.frame.vessels.find((x) => x.vessel === i);
      let root = s;
      for (let k = 0; k < 8 && root.parent >= 0 && byIndex(root.parent); k++) root = byIndex(root.parent);
      const v = this.scene.vessels[root.vessel];
      const sphere = v.drawnSphere();
      const back = this.backOf(root);
      return { centre: sphere.centre, radius: sphere.radius, back, vessel: root.vessel };
    }

    // The direction a vessel came from over the last second, from its trail.
    backOf(s) {
      const tr = this.scene.trails[s.vessel];
      const before = tr ? tr.pointBefore(this.frame.t - 1) || tr.pointBefore(this.frame.t - 0.1) : null;
      if (!before) return null;
      const d = V3(before).sub(V3(s.pos));
      return d.lengthSq() > 1e-8 ? d.normalize() : null;
    }

    // Draws the frame; `steady` while frames come one after another (playing, live), when the
    // labels' numbers need not change every frame.
    draw(steady = false) {
      this.steady = steady;
      const s = this.followed();
      if (!s) return;
      const t = this.frame.t;
      const v = this.framed(s);
      const { eye, target, fov } = this.rig.place(this.mode, v, this.observer);
      if (this.scene.camera.fov !== fov) this.scene.camera.fov = fov;
      // trails so far (or whole), each reaching its vessel where it is now
      for (const [i, tr] of this.scene.trails.entries()) {
        if (!tr) continue;
        const now = this.frame.vessels.find((x) => x.vessel === i);
        tr.group.visible = this.paths !== "none";
        tr.show(t, now ? now.pos : null, this.paths === "whole");
      }
      for (const e of this.events) e.marker.visible = this.paths !== "none" && (this.paths === "whole" || e.t <= t + 1e-6);
      this.placeCue(s);
      // markers keep a size on the screen
      for (const e of this.events) e.marker.scale.setScalar(4 * this.perPixel(eye.distanceTo(V3(e.pos))));
      this.scene.render(eye.toArray(), target.toArray(), v.vessel);
      const perPixel = this.perPixel(eye.distanceTo(target));
      this.placeScale(perPixel);
      if (this.showLabels) this.placeLabels(s);
      else this.labels.layout(this.scene, [], this.size.w, this.size.h);
      this.lastEye = eye;
      this.lastTarget = target;
      this.draws.push(performance.now());
    }

    // Frames drawn per second over the last second.
    fps() {
      const now = performance.now();
      while (this.draws.length && now - this.draws[0] > 1000) this.draws.shift();
      return this.draws.length;
    }

    // Metres per pixel at distance d from the eye.
    perPixel(d) {
      return (2 * d * Math.tan((this.scene.camera.fov * Math.PI) / 360)) / this.size.h;
    }

    placeLabels(s) {
      const sc = this.scene, wanted = [];
      const byIndex = new Map(this.frame.vessels.map((x) => [x.vessel, x]));
      // vessels: one label for a vessel and what rides on it, above its drawn sphere
      for (const x of this.frame.vessels) {
        if (x.parent >= 0 && byIndex.has(x.parent)) continue;
        const riders = this.frame.vessels.filter((y) => y.parent === x.vessel).map((y) => sc.vessels[y.vessel].geom.name);
        const view = sc.vessels[x.vessel];
        const sphere = view.drawnSphere();
        const top = sphere.centre.clone().addScaledVector(sphere.centre.clone().normalize(), sphere.radius);
        const name = [view.geom.name, ...riders].join(" + ");
        const followed = x.vessel === s.vessel || riders.includes(sc.vessels[s.vessel].geom.name);
        wanted.push({ key: `v${x.vessel}`, cls: "vessel", text: `${name}  ${height(x.alt)}  ${x.speed.toFixed(1)} m/s`,
          world: sc.toWorld(top.toArray()), priority: followed ? 100 : 50, owner: view.group });
      }
      for (const [k, e] of this.events.entries()) {
        if (!e.marker.visible) continue;
        // a moment's point lies inside its own vessel (where it was then): that body does not hide it
        const own = sc.vessels.find((v) => v.geom.name === e.vessel);
        wanted.push({ key: `e${k}`, cls: "event", text: `${e.names.join(" · ")} ${e.vessel}  t ${e.t.toFixed(1)} s`,
          world: sc.toWorld(e.pos), priority: 10 + e.t / 1e6, owner: own ? own.group : undefined });
      }
      if (this.site && this.mode !== "site") {
        wanted.push({ key: "site", cls: "site", text: this.siteName, world: sc.toWorld(this.site), priority: 20 });
      }
      // the Sun and the Earth, where they stand in the sky
      const far = 0.5 * sc.camera.far, eye = sc.toHost(sc.camera.position);
      for (const [key, dir, text] of [["sun", sc.sun, "Sun"], ["earth", sc.earth, "Earth"]]) {
        if (V3(dir).lengthSq() < 0.5) continue;
        wanted.push({ key, cls: `dir ${key}`, text, world: sc.toWorld(eye.clone().addScaledVector(V3(dir), far).toArray()), priority: 30 });
      }
      this.labels.layout(sc, wanted, this.size.w, this.size.h, this.steady);
    }

    // A drop line from the followed vessel to the ground, with a ring where it meets it.
    heightCue() {
      const material = new THREE.LineDashedMaterial({ color: 0xffffff, dashSize: 1, gapSize: 1, transparent: true, opacity: 0.7 });
      const line = new THREE.Line(new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(), new THREE.Vector3(0, 1, 0)]), material);
      const ring = new THREE.LineLoop(new THREE.BufferGeometry().setFromPoints(
        [...Array(48).keys()].map((k) => new THREE.Vector3(Math.cos((k / 48) * 2 * Math.PI), Math.sin((k / 48) * 2 * Math.PI), 0))),
      new THREE.LineBasicMaterial({ color: 0xffffff, transparent: true, opacity: 0.7 }));
      const cue = new THREE.Group();
      cue.add(line, ring);
      for (const o of [line, ring]) o.frustumCulled = false;
      this.scene.root.add(cue);
      return { group: cue, line, ring };
    }
    placeCue(s) {
      const R = this.scene.planet.radius;
      const v = this.scene.vessels[s.vessel];
      const h = V3(s.pos).length() - R;
      const on = this.scene.hasGround && h > 2 * v.radius && h < HEIGHT_CUE && this.mode !== "site";
      this.cue.group.visible = on;
      if (!on) return;
      const up = V3(s.pos).normalize();
      const foot = up.clone().multiplyScalar(R + 0.05);
      this.cue.group.position.copy(foot);
      this.cue.group.quaternion.setFromUnitVectors(new THREE.Vector3(0, 0, 1), up);
      // the line runs along the group's +z from the ground up to the vessel
      const pos = this.cue.line.geometry.getAttribute("position");
      pos.setXYZ(1, 0, 0, h);
      pos.setXYZ(0, 0, 0, 0);
      pos.needsUpdate = true;
      const dash = Math.max(0.5, h / 40);
      this.cue.line.material.dashSize = this.cue.line.material.gapSize = dash;
      this.cue.line.computeLineDistances();
      this.cue.ring.scale.setScalar(Math.max(v.radius, h / 50));
    }

    // The scale bar: a round length that fits in 160 pixels at the distance looked at.
    overlay() {
      const el = document.createElement("div");
      el.className = "scale";
      el.innerHTML = "<div class=\"bar\"></div><span></span>";
      this.element.appendChild(el);
      return el;
    }
    placeScale(perPixel) {
      if (!(perPixel > 0 && Number.isFinite(perPixel))) return;
      let best = 0;
      for (let e = Math.floor(Math.log10(perPixel * 160)) - 1; e <= Math.floor(Math.log10(perPixel * 160)); e++) {
        for (const n of NICE) {
          const len = n * 10 ** e;
          if (len / perPixel <= 160) best = Math.max(best, len);
        }
      }
      if (!(best > 0)) return;
      const bar = this.scale.firstChild, text = this.scale.lastChild;
      const px = `${Math.round(best / perPixel)}px`;
      if (bar.style.width !== px) bar.style.width = px;
      const label = best >= 1000 ? `${best / 1000} km` : best >= 1 ? `${best} m` : `${Math.round(best * 100)} cm`;
      if (text.textContent !== label) text.textContent = label;
    }

    // Mouse and touch on the view: drag turns the camera about the vessel (a chase becomes an
    // orbit), Shift-drag or the right button pans (the camera becomes free), the wheel zooms.
    input(canvas) {
      let drag = null;
      canvas.addEventListener("contextmenu", (e) => e.preventDefault());
      canvas.addEventListener("pointerdown", (e) => {
        drag = { x: e.clientX, y: e.clientY, pan: e.shiftKey || e.button === 2 };
        canvas.setPointerCapture(e.pointerId);
      });
      canvas.addEventListener("pointerup", () => { drag = null; });
      canvas.addEventListener("pointermove", (e) => {
        if (!drag) return;
        const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
        drag.x = e.clientX;
        drag.y = e.clientY;
        if (drag.pan && this.mode !== "free") this.changeMode("free");
        if (!drag.pan && (this.mode === "chase" || this.mode === "site")) this.changeMode("orbit");
        const d = this.lastEye && this.lastTarget ? this.lastEye.distanceTo(this.lastTarget) : 10;
        this.rig.drag(dx, dy, drag.pan, this.perPixel(d));
        this.changed();
      });
      canvas.addEventListener("wheel", (e) => {
        e.preventDefault();
        this.rig.wheel(e.deltaY);
        this.changed();
      }, { passive: false });
    }
    // for the page: a mode the user's hand chose, and that the picture needs drawing
    changeMode(mode) {
      this.setMode(mode);
      if (this.onModeChange) this.onModeChange(mode);
    }
    changed() { if (this.onChange) this.onChange(); }

    // ---- what the pages answer for tests and curious readers (host planet frame, metres)

    // a vessel's drawn box in the planet's frame, or in another vessel's
    bounds(name, frameOf) {
      const v = this.scene.vessels[this.vesselIndex(name)];
      const f = frameOf ? this.scene.vessels[this.vesselIndex(frameOf)] : null;
      return v && v.group.visible && (!frameOf || (f && f.group.visible)) ? v.bounds(f) : null;
    }
    clearance(name) {
      const v = this.scene.vessels[this.vesselIndex(name)];
      return v && v.group.visible ? v.clearance(this.scene.planet.radius) : null;
    }
    // what its drawing holds ("leg", "panel", ...)
    roles(name) {
      const v = this.scene.vessels[this.vesselIndex(name)];
      return v ? v.roles() : [];
    }
    // the outward normal of each wing panel's cells as drawn now, vessel frame
    cellFaces(name) {
      const v = this.scene.vessels[this.vesselIndex(name)];
      return v ? v.moving.filter((p) => p.node.userData.cells).map((p) =>
        new THREE.Vector3(...p.node.userData.cells).transformDirection(p.node.matrix).toArray()) : [];
    }
    // The sky just over the horizon straight ahead, as drawn: {mean (0..255), rgb} of a block of
    // pixels three degrees up.
    skyNear() {
      const cam = this.scene.camera, up = cam.up.clone().normalize();
      const ahead = new THREE.Vector3(0, 0, -1).applyQuaternion(cam.quaternion);
      ahead.addScaledVector(up, -ahead.dot(up)).normalize();
      const dir = ahead.multiplyScalar(Math.cos(0.05)).addScaledVector(up, Math.sin(0.05));
      return this.pixels(cam.position.clone().addScaledVector(dir, 0.5 * cam.far));
    }
    // The ground where a vessel's shadow falls against the ground beside it, as drawn:
    // {cast (the scene casts shadows from it), under, beside (mean brightness 0..255)}.
    shadowOf(name) {
      const sc = this.scene, v = sc.vessels[this.vesselIndex(name)], R = sc.planet.radius;
      if (!v || !sc.light) return null;
      const sun = sc.light.sun, s = v.drawnSphere();
      const up = s.centre.clone().normalize(), elevation = sun.dot(up);
      if (elevation <= 0) return { cast: false };
      const under = s.centre.clone().addScaledVector(sun, -(s.centre.length() - R) / elevation).setLength(R);
      const aside = new THREE.Vector3().crossVectors(up, sun).normalize();
      const beside = under.clone().addScaledVector(aside, 3 * s.radius + 1).setLength(R);
      const cast = sc.sunLight.castShadow && sc.catcher.visible && v.bodies().some((o) => o.castShadow);
      return { cast, under: this.pixels(sc.toWorld(under.toArray())).mean, beside: this.pixels(sc.toWorld(beside.toArray())).mean };
    }
    // The mean colour of the 5 x 5 pixels about where a point of the drawing's world shows.
    pixels(world) {
      const p = world.clone().project(this.scene.camera);
      const x = Math.round(((p.x + 1) / 2) * this.size.w), y = Math.round(((1 - p.y) / 2) * this.size.h);
      const d = this.scene.image(this.size.w, this.size.h).getContext("2d").getImageData(Math.max(0, x - 2), Math.max(0, y - 2), 5, 5).data;
      const rgb = [0, 0, 0];
      for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; k++) rgb[k] += d[i + k] / (d.length / 4);
      return { at: [x, y], rgb, mean: (rgb[0] + rgb[1] + rgb[2]) / 3 };
    }
  };

})();
