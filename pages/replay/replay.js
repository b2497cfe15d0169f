// The replay page: frames from the page's own data block, handed to the 3-D view (pages/scene/)
// and the flight-data panel (pages/panels/) as time runs, scrubs or jumps; the moments in words
// beside it, the outcome, and the controls around it.
//
// A frame is {t, sun, earth, vessels: [{vessel, pos, q, alt, speed, anims, thrust, streams,
// areas, refs, meshes, parent, flight, navmodes}]}: the same for any source of frames.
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
      // the flight data, where a figure is missing (no angle of attack at rest) from the nearer
      const nf = d.flight.length;
      const flight = k.flight.slice(a * nf, a * nf + nf).map((p, q) => {
        const e = k.flight[b * nf + q];
        return p === null || e === null ? (w > 0.5 ? e : p) : p + (e - p) * w;
      });
      frame.vessels.push({
        vessel: k.vessel, name: geom.name, pos: col(k.pos, 3), q: qi, alt: col(k.alt, 1)[0], speed: col(k.speed, 1)[0],
        anims, thrust: col(k.thrust), streams: col(k.streams), areas: col(k.areas), refs: col(k.refs),
        meshes: k.meshes.slice(near * nm, near * nm + nm), parent: k.parent[near], flight, navmodes: k.navmodes[near],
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

  // the moments in words, each marked where it happened (a run without them marks its events)
  const moments = data.moments;
  const events = moments.length
    ? moments.map((m) => ({ t: m.t, vessel: m.vessel, event: m.what.startsWith(m.vessel + " ") ? m.what.slice(m.vessel.length + 1) : m.what }))
    : data.events.filter((e) => !["key", "focus", "warning", "config", "outcome"].includes(e.event));
  const placed = [];
  for (const e of events) {
    const s = e.vessel ? source.stateAt(e.vessel, e.t) : null;
    if (s) placed.push({ ...e, pos: s.pos });
  }
  view.setEvents(placed);
  // the landing site: where the last touchdown happened, or under the lowest vessel at the end
  const touchdowns = data.events.filter((e) => e.event === "touchdown");
  const lastTouchdown = touchdowns.length ? touchdowns[touchdowns.length - 1] : null;
  const touchdown = lastTouchdown ? { pos: (source.stateAt(lastTouchdown.vessel, lastTouchdown.t) || {}).pos } : null;
  const atEnd = source.frameAt(source.end);
  const lowest = atEnd.vessels.length ? atEnd.vessels.reduce((a, b) => (a.alt < b.alt ? a : b)) : null;
  const site = touchdown && touchdown.pos ? touchdown.pos : lowest ? lowest.pos : null;
  if (site && data.planet.radius > 0) view.setSite(site, atEnd, touchdown && touchdown.pos ? "landing site" : "site");

  // the timeline's marks
  const span = Math.max(1e-9, source.end - source.start);
  for (const e of events) {
    const m = document.createElement("div");
    m.className = "mark";
    m.style.left = `${((e.t - source.start) / span) * 100}%`;
    m.title = `${e.t.toFixed(2)} s: ${e.event} ${e.vessel}`;
    m.addEventListener("click", () => setTime(e.t));
    $("marks").appendChild(m);
  }

  const ui = {
    play: $("play"), speed: $("speed"), scrub: $("scrub"), follow: $("follow"), camera: $("camera"), reset: $("reset"),
    labels: $("show-labels"), paths: $("paths"), clock: $("clock"),
  };
  ui.scrub.min = source.start;
  ui.scrub.max = source.end;
  ui.scrub.step = "any";
  const theFocus = document.createElement("option");
  theFocus.value = "focus";
  theFocus.textContent = "the focus";
  ui.follow.appendChild(theFocus);
  data.vessels.forEach((g, i) => {
    const o = document.createElement("option");
    o.value = i;
    o.textContent = g.name;
    ui.follow.appendChild(o);
  });

  // The vessel with the focus at t, as the modules handed it on; while it has crashed, the vessel
  // it let go of that still flies (the capsule, once the bus has crashed), as the live page does.
  const focusEvents = data.events.filter((e) => e.event === "focus");
  const createdBy = Object.fromEntries(data.events.filter((e) => e.event === "created" && e.by).map((e) => [e.vessel, e.by]));
  const crashedBy = (name, t) => moments.some((m) => m.vessel === name && m.kind === "crash" && m.t <= t + 1e-6) ||
    data.events.some((e) => e.event === "crash" && e.vessel === name && e.t <= t + 1e-6);
  function focusAt(t, frame) {
    let focus = focusEvents.length ? focusEvents[0].vessel : "";
    for (const e of focusEvents) if (e.t <= t + 1e-6) focus = e.vessel;
    if (!crashedBy(focus, t)) return focus;
    const made = frame.vessels.filter((v) => createdBy[v.name] === focus && !crashedBy(v.name, t));
    const free = made.filter((v) => v.parent < 0);
    const pick = free.length ? free : made;
    return pick.length ? pick[pick.length - 1].name : focus;
  }

  const state = { t: source.start, playing: false, followFocus: true };
  ui.follow.value = "focus";
  ui.camera.value = view.mode;

  // the flight data of the vessel followed, the moments beside the view, the outcome
  const flightPanel = new QuarnPanels.FlightData($("flight"));
  const momentsPanel = new QuarnPanels.Moments($("moments"), (t) => setTime(t));
  momentsPanel.setMoments(moments);
  momentsPanel.addEvents(data.events);
  const outcome = data.outcome && data.outcome.verdict !== "none" ? data.outcome : null;
  const judged = outcome ? moments.find((m) => m.kind === "goal") : null;
  QuarnPanels.showOutcome($("outcome"), outcome);
  // how a vessel stands at t, as its moments tell it
  function status(s, t) {
    if (s.parent >= 0) return `on board ${data.vessels[s.parent].name}`;
    const mine = moments.filter((m) => m.vessel === s.name && m.t <= t + 1e-6);
    if (mine.some((m) => m.kind === "crash")) return mine.some((m) => m.what.includes("discarded")) ? "discarded" : "crashed";
    if (mine.some((m) => m.what.endsWith("touchdown"))) return "on the ground";
    return "in flight";
  }

  ui.play.onclick = () => setPlaying(!state.playing);
  ui.scrub.oninput = () => setTime(Number(ui.scrub.value));
  ui.follow.onchange = () => {
    state.followFocus = ui.follow.value === "focus";
    if (!state.followFocus) view.follow = Number(ui.follow.value);
    view.resetCamera();
    draw();
  };
  ui.camera.onchange = () => { view.setMode(ui.camera.value); draw(); };
  ui.reset.onclick = () => { view.resetCamera(); draw(); };
  ui.labels.onchange = () => { view.showLabels = ui.labels.checked; draw(); };
  ui.paths.onchange = () => { view.paths = ui.paths.value; draw(); };
  view.onModeChange = (mode) => { ui.camera.value = mode; };
  view.onChange = () => draw();

  const text = (node, value) => { if (node.textContent !== value) node.textContent = value; };
  // The clock, the panels and the scrubber follow the time at most ten times a second while
  // playing: what changes on the page every frame costs software rendering a raster each time.
  let shownAt = 0;
  function draw() {
    const frame = source.frameAt(state.t);
    if (state.followFocus) {
      const i = data.vessels.findIndex((g) => g.name === focusAt(state.t, frame));
      if (i >= 0 && i !== view.follow) { view.follow = i; view.resetCamera(); }
    }
    view.setFrame(frame);
    view.draw(state.playing);
    const now = performance.now();
    if (state.playing && now - shownAt < 100) return;
    shownAt = now;
    const s = view.followed();
    text($("time"), `t = ${state.t.toFixed(2)} s`);
    text($("met"), QuarnPanels.elapsed(state.t));
    text($("phase"), QuarnPanels.phaseAt(moments, state.t));
    text($("date"), QuarnPanels.utc(data.mjd, state.t));
    if (s) flightPanel.show(s, data.flight, data.vessels[s.vessel], status(s, state.t));
    momentsPanel.setTime(state.t);
    // the outcome over the view once the replay has come to it
    const shown = outcome && state.t >= (judged ? judged.t : source.end) - 1e-6;
    if (shown !== !$("outcome-banner").hidden) QuarnPanels.showOutcome($("outcome-banner"), shown ? outcome : null);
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
    // the figures the flight-data panel shows now, and of which vessel
    flightData: () => flightPanel.last,
    fps: () => view.fps(),
    // the camera: "chase", "orbit", "free" or "site", following a vessel by name
    setCamera(mode, vessel) {
      view.setMode(mode);
      ui.camera.value = mode;
      if (vessel !== undefined) {
        view.follow = view.vesselIndex(vessel);
        state.followFocus = false;
        ui.follow.value = view.follow;
        view.resetCamera();
      }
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
    // the drawing, w x h pixels in a 2-D canvas
    image: (w, h) => view.scene.image(w, h),
    ready: true,
  };
})();
