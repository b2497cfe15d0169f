// The replay page: frames from the page's own data block, handed to the 3-D view (pages/scene/)
// as time runs, scrubs or jumps; the controls around it.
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

  // Where a vessel (by name) was at time t, or null.
  stateAt(name, t) {
    return this.frameAt(t).vessels.find((v) => v.name === name) || null;
  }
}

(function main() {
  const data = JSON.parse(document.getElementById("quarn-replay").textContent);
  const source = new EmbeddedFrames(data);
  const $ = (id) => document.getElementById(id);
  const view = new QuarnScene.View($("view"), $("scene"), $("labels"), data.planet);
  data.vessels.forEach((g) => view.addVessel(g));
  // each vessel's kept positions, for its trail
  for (const k of data.tracks) {
    for (let n = 0; n < k.n; n++) view.addTrailPoint(k.vessel, k.pos.slice(n * 3, n * 3 + 3), data.t[k.first + n]);
  }

  const events = data.events.filter((e) => !["key", "focus", "warning", "config"].includes(e.event));
  const placed = [];
  for (const e of events) {
    const s = e.vessel ? source.stateAt(e.vessel, e.t) : null;
    if (s) placed.push({ ...e, pos: s.pos });
  }
  view.setEvents(placed);
  // the landing site: where the last touchdown happened, or under the lowest vessel at the end
  const touchdown = placed.filter((e) => e.event === "touchdown").pop();
  const atEnd = source.frameAt(source.end);
  const lowest = atEnd.vessels.length ? atEnd.vessels.reduce((a, b) => (a.alt < b.alt ? a : b)) : null;
  const site = touchdown ? touchdown.pos : lowest ? lowest.pos : null;
  if (site && data.planet.radius > 0) view.setSite(site, atEnd, touchdown ? "landing site" : "site");

  // the timeline's marks
  const span = Math.max(1e-9, source.end - source.start);
  for (const e of events) {
    const m = document.createElement("div");
    m.className = "mark";
    m.style.left = `${((e.t - source.start) / span) * 100}%`;
    m.title = `${e.t.toFixed(2)} s: ${e.event} ${e.vessel}`;
    $("marks").appendChild(m);
  }

  const ui = {
    play: $("play"), speed: $("speed"), scrub: $("scrub"), follow: $("follow"), camera: $("camera"), reset: $("reset"),
    labels: $("show-labels"), paths: $("paths"), clock: $("clock"),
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

  const state = { t: source.start, playing: false };
  const focusName = data.events.filter((e) => e.event === "focus").map((e) => e.vessel)[0];
  view.follow = Math.max(0, data.vessels.findIndex((g) => g.name === focusName));
  ui.follow.value = view.follow;
  ui.camera.value = view.mode;

  ui.play.onclick = () => setPlaying(!state.playing);
  ui.scrub.oninput = () => setTime(Number(ui.scrub.value));
  ui.follow.onchange = () => { view.follow = Number(ui.follow.value); view.resetCamera(); draw(); };
  ui.camera.onchange = () => { view.setMode(ui.camera.value); draw(); };
  ui.reset.onclick = () => { view.resetCamera(); draw(); };
  ui.labels.onchange = () => { view.showLabels = ui.labels.checked; draw(); };
  ui.paths.onchange = () => { view.paths = ui.paths.value; draw(); };
  view.onModeChange = (mode) => { ui.camera.value = mode; };
  view.onChange = () => draw();

  // The clock and the scrubber follow the time at most ten times a second while playing: what
  // changes on the page every frame costs software rendering a raster each time.
  let shownAt = 0;
  function draw() {
    view.setFrame(source.frameAt(state.t));
    view.draw(state.playing);
    const now = performance.now();
    if (state.playing && now - shownAt < 100) return;
    shownAt = now;
    const s = view.followed();
    ui.clock.firstChild.textContent = `t = ${state.t.toFixed(2)} s`;
    if (s) ui.clock.lastChild.textContent = `${data.vessels[s.vessel].name}: ${(s.alt / 1000).toFixed(3)} km, ${s.speed.toFixed(1)} m/s`;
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
    if (!on) draw();
  }
  function resize() {
    view.resize($("view").clientWidth, $("view").clientHeight);
    draw();
  }
  window.addEventListener("resize", resize);

  // the clock: simulation time runs at the chosen speed while playing
  let last = performance.now();
  function tick(now) {
    if (state.playing) {
      setTime(state.t + Math.min(0.25, (now - last) / 1000) * Number(ui.speed.value));
      if (state.t >= source.end) setPlaying(false);
    }
    last = now;
    requestAnimationFrame(tick);
  }
  resize();
  requestAnimationFrame(tick);

  // what the browser test and a curious reader can ask of the page
  window.quarnReplay = {
    data, source, view,
    setTime, setPlaying,
    time: () => state.t,
    fps: () => view.fps(),
    // the camera: "chase", "orbit", "free" or "site", following a vessel by name
    setCamera(mode, vessel) {
      view.setMode(mode);
      ui.camera.value = mode;
      if (vessel !== undefined) { view.follow = view.vesselIndex(vessel); ui.follow.value = view.follow; view.resetCamera(); }
      draw();
    },
    setView(az, el, zoom) { Object.assign(view.rig, { az, el, zoom }); draw(); },
    // a vessel's drawn bounding box now (host planet frame, or the frame of the vessel named
    // second), and the height of its lowest drawn point above the drawn ground (m)
    bounds: (name, frameOf) => view.bounds(name, frameOf),
    clearance: (name) => view.clearance(name),
    // what the drawing holds and shows: a vessel's parts' roles, its cells' faces, the labels,
    // the sky just over the horizon, the ground under a vessel's shadow
    roles: (name) => view.roles(name),
    cellFaces: (name) => view.cellFaces(name),
    labels: () => view.labels.shown(),
    skyNear: () => view.skyNear(),
    shadowOf: (name) => view.shadowOf(name),
    ready: true,
  };
})();
