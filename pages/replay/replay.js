// The replay page: frames from the page's own data block, fed to the drawing (replay_scene.js)
// as time runs, scrubs or jumps; the controls, the camera and the labels.
//
// A frame is {t, sun, earth, vessels: [{vessel, pos, q, alt, speed, anims, thrust, streams,
// areas, refs, meshes, parent}]}: the same for any source of frames.
"use strict";

// Frames interpolated from the kept samples of the data block.
class EmbeddedFrames {
  constructor(data) {
    this.data = data;
    this.t = data.t;
    this.start = this.t.length ? this.t[0] : 0;
    this.end = this.t.length ? this.t[this.t.length - 1] : 0;
    // animations that turn whole turns wrap at 1: they are interpolated the shorter way
    this.cyclic = data.vessels.map((g) => g.defaults.map((_, a) => {
      const comps = g.components.filter((c) => c.anim === a);
      return comps.length > 0 && comps.every((c) => c.type === "rotate" &&
        Math.abs(Math.abs(c.angle) / (2 * Math.PI) - Math.round(Math.abs(c.angle) / (2 * Math.PI))) < 1e-4 && c.angle !== 0);
    }));
  }

  // index of the last kept sample at or before t
  index(t) {
    let lo = 0, hi = this.t.length - 1;
    if (t <= this.t[0]) return 0;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.t[mid] <= t) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  frameAt(t) {
    const d = this.data;
    const i = this.index(t);
    const j = Math.min(i + 1, this.t.length - 1);
    const u = j > i ? Math.min(1, Math.max(0, (t - this.t[i]) / (this.t[j] - this.t[i]))) : 0;
    const lerp = (a, b) => a + (b - a) * u;
    const vec = (arr, k, n) => arr.slice(k * n, k * n + n);
    const mix = (arr, n) => vec(arr, i, n).map((a, m) => lerp(a, arr[j * n + m]));
    const frame = { t, sun: mix(d.sun, 3), earth: mix(d.earth, 3), vessels: [] };
    for (const k of d.tracks) {
      if (i < k.first || i >= k.first + k.n) continue;
      const a = i - k.first;
      const b = j < k.first + k.n ? j - k.first : a;  // a track that ends holds its last state
      const w = b > a ? u : 0;
      const col = (arr, n) => {
        if (!arr.length || !k.n) return [];
        const m = arr.length / k.n;
        const x = arr.slice(a * m, a * m + m), y = arr.slice(b * m, b * m + m);
        return x.map((p, q) => p + (y[q] - p) * w);
      };
      const geom = d.vessels[k.vessel];
      const nAnim = k.anims.length / k.n;
      const anims = k.anims.slice(a * nAnim, a * nAnim + nAnim).map((p, q) => {
        let e = k.anims[b * nAnim + q];
        if (this.cyclic[k.vessel][q]) e -= Math.round(e - p);
        return p + (e - p) * w;
      });
      // attitude: the shorter way between the two
      const qa = k.q.slice(a * 4, a * 4 + 4), qb = k.q.slice(b * 4, b * 4 + 4);
      const sign = qa.reduce((s, p, q) => s + p * qb[q], 0) < 0 ? -1 : 1;
      const qi = qa.map((p, q) => p + (sign * qb[q] - p) * w);
      // what changes in steps, from the nearer sample
      const near = w > 0.5 ? b : a;
      const nm = k.meshes.length / k.n;
      frame.vessels.push({
        vessel: k.vessel, name: geom.name, pos: col(k.pos, 3), q: qi, alt: col(k.alt, 1)[0], speed: col(k.speed, 1)[0],
        anims, thrust: col(k.thrust), streams: col(k.streams), areas: col(k.areas), refs: col(k.refs),
        meshes: k.meshes.slice(near * nm, near * nm + nm), parent: k.parent[near],
      });
    }
    return frame;
  }

  // Every kept position of each track, for the paths.
  paths() {
    return this.data.tracks.map((k) => {
      const pts = [];
      for (let n = 0; n < k.n; n++) pts.push(k.pos.slice(n * 3, n * 3 + 3));
      return { vessel: k.vessel, points: pts };
    });
  }
}

(function main() {
  const data = JSON.parse(document.getElementById("quarn-replay").textContent);
  const source = new EmbeddedFrames(data);
  const canvas = document.getElementById("scene");
  const view = document.getElementById("view");
  const size = { w: 0, h: 0 };  // of the view, read on resizing only
  const scene = new QuarnScene.Scene(canvas, data.planet);
  data.vessels.forEach((g) => scene.addVessel(g));
  const pathColours = [0x7fd0ff, 0xffa64d, 0xb58cff, 0x7dff9a, 0xff7da8, 0xfff27d];
  for (const p of source.paths()) scene.addPath(p.points, pathColours[p.vessel % pathColours.length]);

  const events = data.events.filter((e) => e.event !== "key" && e.event !== "focus" && e.event !== "warning");
  const stateAt = (name, t) => {
    const f = source.frameAt(t);
    const s = f.vessels.find((v) => v.name === name);
    return s ? s : null;
  };
  // the ground patch where the last touchdown happened, or under the lowest vessel at the end
  const touchdown = events.filter((e) => e.event === "touchdown").pop();
  const siteState = touchdown ? stateAt(touchdown.vessel, touchdown.t) : (() => {
    const last = source.frameAt(source.end);
    return last.vessels.length ? last.vessels.reduce((a, b) => (a.alt < b.alt ? a : b)) : null;
  })();
  if (siteState && data.planet.radius > 0) scene.setSite(siteState.pos);

  // event markers along the paths, and on the scrubber
  const labels = document.getElementById("labels");
  const labelOf = (cls) => {
    const el = document.createElement("div");
    el.className = "label " + cls;
    labels.appendChild(el);
    return el;
  };
  const markers = [];
  for (const e of events) {
    const s = e.vessel ? stateAt(e.vessel, e.t) : null;
    if (!s) continue;
    scene.addMarker(s.pos, 0xffc04d);
    const el = labelOf("event");
    el.textContent = `${e.event} ${e.vessel} (t ${e.t.toFixed(1)} s)`;
    markers.push({ pos: s.pos, el, t: e.t });
  }
  const span = Math.max(1e-9, source.end - source.start);
  const marks = document.getElementById("marks");
  for (const e of events) {
    const m = document.createElement("div");
    m.className = "mark";
    m.style.left = `${((e.t - source.start) / span) * 100}%`;
    m.title = `${e.t.toFixed(2)} s: ${e.event} ${e.vessel}`;
    marks.appendChild(m);
  }

  // controls
  const ui = {
    play: document.getElementById("play"), speed: document.getElementById("speed"), scrub: document.getElementById("scrub"),
    follow: document.getElementById("follow"), camera: document.getElementById("camera"),
    labels: document.getElementById("show-labels"), paths: document.getElementById("show-paths"), clock: document.getElementById("clock"),
  };
  ui.scrub.min = source.start;
  ui.scrub.max = source.end;
  ui.scrub.step = "any";
  data.vessels.forEach((g, i) => {
    const o = document.createElement("option");
    o.value = i;
    o.textContent = g.name;
    ui.follow.appendChild(o);
  });
  const vesselLabels = data.vessels.map(() => labelOf("vessel"));
  const sunLabel = labelOf("dir"), earthLabel = labelOf("dir");
  sunLabel.textContent = "Sun";
  sunLabel.style.color = "#ffd84a";
  earthLabel.textContent = "Earth";
  earthLabel.style.color = "#4aa8ff";

  const state = { t: source.start, playing: false, follow: 0, mode: "orbit", az: 0.8, el: 0.35, dist: null, frame: null, fps: 0 };
  const focusName = data.events.filter((e) => e.event === "focus").map((e) => e.vessel)[0];
  state.follow = Math.max(0, data.vessels.findIndex((g) => g.name === focusName));
  ui.follow.value = state.follow;

  ui.play.onclick = () => { setPlaying(!state.playing); };
  ui.scrub.oninput = () => { setTime(Number(ui.scrub.value)); };
  ui.follow.onchange = () => { state.follow = Number(ui.follow.value); state.dist = null; draw(); };
  ui.camera.onchange = () => { state.mode = ui.camera.value; draw(); };
  ui.labels.onchange = () => { labels.hidden = !ui.labels.checked; draw(); };
  ui.paths.onchange = () => { scene.paths.visible = ui.paths.checked; draw(); };

  // free orbit: drag turns the camera about the followed vessel, the wheel brings it nearer
  let drag = null;
  canvas.addEventListener("pointerdown", (e) => { drag = { x: e.clientX, y: e.clientY }; canvas.setPointerCapture(e.pointerId); });
  canvas.addEventListener("pointerup", () => { drag = null; });
  canvas.addEventListener("pointermove", (e) => {
    if (!drag) return;
    state.az -= (e.clientX - drag.x) * 0.008;
    state.el = Math.max(-1.5, Math.min(1.5, state.el + (e.clientY - drag.y) * 0.008));
    drag = { x: e.clientX, y: e.clientY };
    if (state.mode !== "orbit") { state.mode = "orbit"; ui.camera.value = "orbit"; }
    draw();
  });
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    state.dist = currentDistance() * Math.exp(e.deltaY * 0.001);
    draw();
  }, { passive: false });

  function followed() {
    const f = state.frame;
    return f ? f.vessels.find((s) => s.vessel === state.follow) || f.vessels[0] : null;
  }
  function currentDistance() {
    const g = data.vessels[state.follow];
    return state.dist || Math.max(12, 6 * (g ? g.size : 3));
  }

  // The camera's offset from the followed vessel in the drawing's world: in orbit, at an azimuth
  // and elevation in the local horizon frame; in chase, behind the motion and a little above.
  function cameraOffset(s) {
    const up = scene.toWorld(s.pos).normalize();
    const d = currentDistance();
    if (state.mode === "chase") {
      const prev = previous(s);
      let back = prev ? scene.toWorld(prev.pos).sub(scene.toWorld(s.pos)) : null;
      if (back) back.addScaledVector(up, -back.dot(up));
      if (!back || back.lengthSq() < 1e-8) back = scene.toWorld([0, 0, 1]).cross(up);
      back.normalize();
      return back.multiplyScalar(d * 0.9).addScaledVector(up, d * 0.35);
    }
    return scene.orbitOffset(s.pos, state.az, state.el, d);
  }

  // Where the followed vessel was a second before (a tenth, if it is younger): the chase camera
  // looks along its motion.
  function previous(s) {
    for (const dt of [1, 0.1]) {
      const p = source.frameAt(Math.max(source.start, state.t - dt)).vessels.find((v) => v.vessel === s.vessel);
      if (p) return p;
    }
    return null;
  }

  // A label at a point of the drawing's world, hidden off screen or behind the planet. Labels
  // move by transform and are touched only when they change: no layout, and no repainting of
  // the ones that stand still.
  function place(el, worldPoint, text) {
    QuarnScene.placeLabel(el, scene.screenPoint(worldPoint, size.w, size.h), text);
  }

  function draw() {
    const frame = source.frameAt(state.t);
    state.frame = frame;
    scene.applyFrame(frame);
    const s = followed();
    if (!s) return;
    const offset = cameraOffset(s);
    const g = data.vessels[s.vessel];
    scene.render(s.pos, offset, Math.max(2.5 * g.size, 0.5 * offset.length()));
    // labels
    const d = currentDistance();
    // vessels that ride together (a lander inside its capsule) share one label
    const shown = [];
    for (const v of frame.vessels) {
      const name = data.vessels[v.vessel].name;
      const near = shown.find((p) => Math.hypot(p.v.pos[0] - v.pos[0], p.v.pos[1] - v.pos[1], p.v.pos[2] - v.pos[2]) < 0.5);
      if (near) near.names.push(name);
      else shown.push({ v, names: [name] });
    }
    vesselLabels.forEach((el, i) => { if (!el.hidden && !shown.some((p) => p.v.vessel === i)) el.hidden = true; });
    for (const { v, names } of shown) {
      const text = `${names.join(" + ")}  ${(v.alt / 1000).toFixed(v.alt < 10000 ? 3 : 1)} km  ${v.speed.toFixed(1)} m/s`;
      const world = scene.toWorld(v.pos).add(scene.toWorld(v.pos).normalize().multiplyScalar(0.6 * data.vessels[v.vessel].size));
      place(vesselLabels[v.vessel], world, text);
    }
    for (const m of markers) place(m.el, scene.toWorld(m.pos));
    const reach = Math.max(2.5 * g.size, 0.5 * d);
    for (const [el, dir] of [[sunLabel, frame.sun], [earthLabel, frame.earth]]) {
      const v = new THREE.Vector3(dir[0], dir[1], dir[2]);
      if (v.lengthSq() < 0.5) { el.hidden = true; continue; }
      place(el, scene.toWorld([s.pos[0] + dir[0] * reach * 1.05, s.pos[1] + dir[1] * reach * 1.05, s.pos[2] + dir[2] * reach * 1.05]));
    }
    ui.clock.firstChild.textContent = `t = ${state.t.toFixed(2)} s`;
    ui.clock.lastChild.textContent = `${data.vessels[s.vessel].name}: ${(s.alt / 1000).toFixed(3)} km, ${s.speed.toFixed(1)} m/s`;
    ui.scrub.value = state.t;
  }

  function setTime(t) {
    state.t = Math.min(source.end, Math.max(source.start, t));
    draw();
  }
  function setPlaying(on) {
    state.playing = on;
    ui.play.textContent = on ? "Pause" : "Play";
    last = performance.now();
  }

  function resize() {
    size.w = view.clientWidth;
    size.h = view.clientHeight;
    scene.resize(size.w, size.h);
    draw();
  }
  window.addEventListener("resize", resize);

  // the clock: simulation time runs at the chosen speed while playing
  let last = performance.now();
  let frames = 0, since = performance.now();
  function tick(now) {
    if (state.playing) {
      const dt = Math.min(0.25, (now - last) / 1000) * Number(ui.speed.value);
      setTime(state.t + dt);
      if (state.t >= source.end) setPlaying(false);
    }
    last = now;
    frames++;
    if (now - since >= 1000) {
      state.fps = (frames * 1000) / (now - since);
      frames = 0;
      since = now;
    }
    requestAnimationFrame(tick);
  }
  resize();
  requestAnimationFrame(tick);

  // what the browser test and a curious reader can ask of the page
  window.quarnReplay = {
    data, source, scene,
    setTime, setPlaying,
    setCamera(mode, vessel) {
      state.mode = ui.camera.value = mode;
      if (vessel !== undefined) { state.follow = data.vessels.findIndex((g) => g.name === vessel); ui.follow.value = state.follow; state.dist = null; }
      draw();
    },
    setView(az, el, dist) { state.az = az; state.el = el; state.dist = dist; draw(); },
    time: () => state.t,
    fps: () => state.fps,
    // the vessel-frame direction of a mesh group's rest direction under the current animations
    groupDirection(vessel, mesh, group, dir) {
      const v = scene.vessels[data.vessels.findIndex((g) => g.name === vessel)];
      const d = v.groupDirection(mesh, group, dir);
      return [d.x, d.y, d.z];
    },
    // the joints of a vessel's skeleton as drawn, vessel frame
    joints(vessel) {
      const v = scene.vessels[data.vessels.findIndex((g) => g.name === vessel)];
      return v.skeleton.items.map((it) => [it.joint.position.x, it.joint.position.y, it.joint.position.z]);
    },
    ready: true,
  };
})();
