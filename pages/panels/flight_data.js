// The flight-data panel: the followed vessel's flight data as the host measures it (the figures
// telemetry.csv has), laid out as instruments a pilot reads at a glance: altitude and vertical
// speed large, with a vertical-speed scale a descent can be flown by and the time left to the
// ground; speeds, Mach, dynamic pressure and load; an attitude ball with pitch, bank, heading and
// angle of attack; propellant, the main engines' levels and the navigation modes. The replay and
// the live page feed it the same frames; the module's own display stays where the module paints.
"use strict";
var QuarnPanels = QuarnPanels || {};

QuarnPanels.FlightData = (() => {
  const SVG = "http://www.w3.org/2000/svg";
  // the host's navigation modes by number
  const NAVMODES = { 1: "kill rotation", 2: "horizon level", 3: "prograde", 4: "retrograde", 5: "normal",
                     6: "antinormal", 7: "hold altitude" };
  // the vertical-speed scale's marks, m/s: about even steps of the logarithm, so that 1 m/s near
  // the ground and 1000 m/s in the entry both read
  const VS_MARKS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000];
  const VS_LABELLED = [0, 10, 100, 1000];
  const VS_TOP = 1000;
  const vsPosition = (v) => Math.sign(v) * Math.log10(1 + Math.abs(v)) / Math.log10(1 + VS_TOP); // -1..1

  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const svg = (tag, attrs) => {
    const e = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    return e;
  };
  const { fixed, height } = QuarnScene.numbers;

  return class FlightData {
    constructor(element) {
      this.element = element;
      this.last = null;
      element.classList.add("flight-data");
      const head = el("div", "fd-head");
      this.name = el("span", "fd-name");
      this.status = el("span", "fd-status");
      head.append(this.name, this.status);
      // altitude and vertical speed, large, beside the vertical-speed scale
      const big = el("div", "fd-big");
      const alt = el("div", "fd-cell");
      alt.append(el("span", "fd-label", "altitude"), (this.alt = el("span", "fd-value")), (this.ground = el("span", "fd-note")));
      const vs = el("div", "fd-cell");
      vs.append(el("span", "fd-label", "vertical speed"), (this.vs = el("span", "fd-value")), (this.toGround = el("span", "fd-note")));
      const col = el("div", "fd-col");
      col.append(alt, vs);
      big.append(col, this.vsScale());
      // the other figures, small
      const grid = el("div", "fd-grid");
      this.cells = {};
      for (const [key, label, title] of [
        ["airspeed", "airspeed", "speed through the air"], ["groundspeed", "ground", "horizontal speed over the ground"],
        ["mach", "Mach", "airspeed over the speed of sound"], ["dynp", "dyn. pres.", "dynamic pressure"],
        ["gload", "load", "acceleration from thrust and the air, in g"], ["aoa", "AoA", "angle of attack"],
        ["pitch", "pitch", "nose above the horizon"], ["bank", "bank", "roll about the nose"],
        ["heading", "heading", "nose from north, toward east"]]) {
        const c = el("div", "fd-small");
        c.title = title;
        c.append(el("span", "fd-label", label), (this.cells[key] = el("span", "fd-num")));
        grid.append(c);
      }
      const attitude = el("div", "fd-attitude");
      attitude.append(this.ball(), grid);
      // propellant, engines, navigation modes
      this.propellant = el("div", "fd-bar-row");
      this.engines = el("div", "fd-engines");
      this.modes = el("div", "fd-modes");
      element.replaceChildren(head, big, attitude, this.propellant, this.engines, this.modes);
      this.shown = {};
    }

    // The vertical-speed scale: marks up and down from level flight, and a needle.
    vsScale() {
      const H = 150, W = 48, mid = H / 2, half = H / 2 - 8;
      const s = svg("svg", { class: "fd-vsi", viewBox: `0 0 ${W} ${H}`, width: W, height: H, role: "img", "aria-label": "vertical speed scale" });
      s.append(svg("rect", { x: 14, y: 2, width: 10, height: H - 4, rx: 3, class: "fd-vsi-track" }));
      for (const m of [0, ...VS_MARKS, ...VS_MARKS.map((v) => -v)]) {
        const y = mid - vsPosition(m) * half;
        s.append(svg("line", { x1: 12, x2: 26, y1: y, y2: y, class: m === 0 ? "fd-vsi-zero" : "fd-vsi-mark" }));
        if (VS_LABELLED.includes(Math.abs(m))) {
          const t = svg("text", { x: 29, y: y + 3.5, class: "fd-vsi-text" });
          t.textContent = Math.abs(m) >= 1000 ? "1k" : String(Math.abs(m));
          s.append(t);
        }
      }
      this.needle = svg("polygon", { points: "4,-5 14,0 4,5", class: "fd-vsi-needle" });
      s.append(this.needle);
      this.vsGeometry = { mid, half };
      return s;
    }

    // The attitude ball: the horizon turned by the bank and moved by the pitch, a fixed wing mark.
    ball() {
      const R = 38;
      const s = svg("svg", { class: "fd-ball", viewBox: `${-R} ${-R} ${2 * R} ${2 * R}`, width: 2 * R, height: 2 * R, role: "img",
                             "aria-label": "attitude" });
      const clip = svg("clipPath", { id: `fd-clip-${Math.random().toString(36).slice(2)}` });
      clip.append(svg("circle", { r: R - 1 }));
      s.append(clip);
      const g = svg("g", { "clip-path": `url(#${clip.id})` });
      this.horizon = svg("g");
      this.horizon.append(svg("rect", { x: -3 * R, y: -6 * R, width: 6 * R, height: 6 * R, class: "fd-sky" }),
        svg("rect", { x: -3 * R, y: 0, width: 6 * R, height: 6 * R, class: "fd-earth" }),
        svg("line", { x1: -3 * R, x2: 3 * R, y1: 0, y2: 0, class: "fd-horizon" }));
      for (const p of [-20, -10, 10, 20]) {
        this.horizon.append(svg("line", { x1: -8, x2: 8, y1: -p * this.perDegree(), y2: -p * this.perDegree(), class: "fd-pitch-mark" }));
      }
      g.append(this.horizon);
      s.append(g, svg("circle", { r: R - 1, class: "fd-rim" }),
        svg("path", { d: "M -22 0 H -8 L 0 6 L 8 0 H 22", class: "fd-wings" }));
      return s;
    }
    perDegree() { return 1.1; } // px of the ball a degree of pitch moves the horizon

    // s: a vessel's state in a frame ({name, alt, speed, thrust, flight, navmodes, parent}),
    // names: what its flight data holds, in order; geom: its set-up; status: one word or phrase
    show(s, names, geom, status) {
      if (!s) return;
      const f = {};
      names.forEach((n, i) => { f[n] = s.flight ? s.flight[i] : null; });
      // what it shows, as numbers, for whoever asks (a test, a curious reader)
      this.last = { name: s.name, alt: s.alt, airspeed: s.speed, ...f };
      const set = (node, text) => { if (node.textContent !== text) node.textContent = text; };
      set(this.name, s.name);
      set(this.status, status || "");
      set(this.alt, height(s.alt));
      set(this.ground, "above the ground");
      const v = f.vspeed;
      set(this.vs, Number.isFinite(v) ? `${v < 0 ? "▼" : v > 0 ? "▲" : ""} ${fixed(Math.abs(v), Math.abs(v) < 100 ? 2 : 0)} m/s` : "–");
      this.element.classList.toggle("fd-descending", Number.isFinite(v) && v < -0.05);
      const descending = Number.isFinite(v) && v < -0.05 && s.alt > 0;
      set(this.toGround, descending ? `ground in ${fixed(s.alt / -v, s.alt / -v < 100 ? 1 : 0)} s at this rate` : "");
      const y = this.vsGeometry.mid - vsPosition(Number.isFinite(v) ? Math.max(-VS_TOP, Math.min(VS_TOP, v)) : 0) * this.vsGeometry.half;
      this.needle.setAttribute("transform", `translate(0 ${y.toFixed(1)})`);
      const speed = (x) => `${fixed(x, Math.abs(x) >= 100 ? 0 : 1)} m/s`;
      set(this.cells.airspeed, speed(s.speed));
      set(this.cells.groundspeed, speed(f.groundspeed));
      set(this.cells.mach, fixed(f.mach, 2));
      set(this.cells.dynp, Number.isFinite(f.dynp) ? (f.dynp >= 1000 ? `${fixed(f.dynp / 1000, 2)} kPa` : `${fixed(f.dynp, 0)} Pa`) : "–");
      set(this.cells.gload, `${fixed(f.gload, 2)} g`);
      set(this.cells.aoa, Number.isFinite(f.aoa) ? `${fixed(f.aoa, 1)}°` : "–");
      set(this.cells.pitch, `${fixed(f.pitch, 1)}°`);
      set(this.cells.bank, `${fixed(f.bank, 1)}°`);
      set(this.cells.heading, Number.isFinite(f.heading) ? `${fixed(f.heading, 0).padStart(3, "0")}°` : "–");
      if (Number.isFinite(f.pitch) && Number.isFinite(f.bank))
        this.horizon.setAttribute("transform", `rotate(${(-f.bank).toFixed(1)}) translate(0 ${(Math.max(-60, Math.min(60, f.pitch)) * this.perDegree()).toFixed(1)})`);
      this.showPropellant(f.propellant, geom ? geom.propellant_max : 0);
      this.showEngines(s, geom);
      const modes = Object.keys(NAVMODES).filter((m) => s.navmodes & (1 << m)).map((m) => NAVMODES[m]);
      set(this.modes, modes.length ? `navigation: ${modes.join(", ")}` : "");
    }

    showPropellant(kg, max) {
      const key = `${fixed(kg, 1)}/${max}`;
      if (this.shown.propellant === key) return;
      this.shown.propellant = key;
      this.propellant.replaceChildren();
      if (!(max > 0)) return;
      const share = Math.max(0, Math.min(1, kg / max));
      const bar = el("div", "fd-bar");
      const fill = el("div", "fd-fill");
      fill.style.width = `${(100 * share).toFixed(1)}%`;
      bar.append(fill);
      this.propellant.append(el("span", "fd-label", "propellant"), bar, el("span", "fd-num", `${fixed(kg, 1)} of ${fixed(max, 0)} kg`));
    }

    // The main group's thrusters, one bar each (the lander's three clusters), or their mean
    // where there are many.
    showEngines(s, geom) {
      const main = geom && geom.main ? geom.main : [];
      const levels = main.map((i) => (s.thrust ? s.thrust[i] || 0 : 0));
      const shown = levels.length > 4 ? [levels.reduce((a, b) => a + b, 0) / levels.length] : levels;
      const key = shown.map((l) => l.toFixed(2)).join(",");
      if (this.shown.engines === key) return;
      this.shown.engines = key;
      this.engines.replaceChildren();
      if (!shown.length) return;
      this.engines.append(el("span", "fd-label", shown.length > 1 ? "main engines" : "main engine"));
      for (const l of shown) {
        const bar = el("div", "fd-bar fd-thrust");
        const fill = el("div", "fd-fill");
        fill.style.width = `${(100 * Math.max(0, Math.min(1, l))).toFixed(0)}%`;
        bar.title = `${(100 * l).toFixed(0)} %`;
        bar.append(fill);
        this.engines.append(bar);
      }
      this.engines.append(el("span", "fd-num", shown.map((l) => `${(100 * l).toFixed(0)}%`).join(" ")));
    }
  };
})();
