// Draws the flight report from the data block of the page: the header, the mission's moments in
// words (every raw event one click away), the charts and the head-up display. Needs only the
// chart library inlined before it; nothing is fetched.
"use strict";

(function () {
  const CAPSULE_CLASS = "QUARN/quarn_edl_capsule";
  const LANDER_CLASS = "QUARN/quarn_vlqn";
  const BREAK_UP_DRAG = 132000; // N: the entry capsule breaks up under more drag than this
  const STANDARD_GRAVITY = 9.80665; // m/s², one Earth g
  const LAST_MINUTE = 60; // s of the lander's descent shown before its touchdown
  const AFTER_TOUCHDOWN = 5; // s shown after it
  const ENTRY_TOP = 150e3; // m: the altitude–airspeed chart starts below this (no air above)
  const HUD_WIDTH = 1024, HUD_HEIGHT = 768; // the display the text was drawn for
  const HUD_FONT = 14; // px on that display; the bus spaces its lines 16 px apart
  const CHART_HEIGHT = 260;
  const VESSEL_COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"];
  // the lines that mark the moments on the charts, by kind; raw events (a run without a mission's
  // moments) by event
  const MARK_COLOURS = {
    sequence: "#1f5fa8", crash: "#b00020", deleted: "#7f7f7f",
    created: "#7f7f7f", detached: "#d62728", attached: "#9467bd", touchdown: "#2ca02c",
  };
  // the time windows the charts can zoom to, s before the end of the run
  const WINDOWS = [["the whole flight", Infinity], ["the last 5 minutes", 300], ["the last 2 minutes", 120],
                   ["the last 40 s", 40]];

  const data = JSON.parse(document.getElementById("quarn-data").textContent);
  const charts = []; // every chart drawn: {id, plot, figure, time}

  // ---- telemetry: whole steps, each the change since the previous value, back to numbers ----
  function decode(deltas, step) {
    // dividing by the whole number of steps a unit holds keeps 0.1 steps exact to print
    const perUnit = step < 1 ? Math.round(1 / step) : 0;
    const out = new Array(deltas.length);
    let sum = 0;
    for (let i = 0; i < deltas.length; i++) {
      if (deltas[i] === null) { out[i] = null; continue; }
      sum += deltas[i];
      out[i] = perUnit ? sum / perUnit : sum * step;
    }
    return out;
  }

  // Each plotted quantity of a vessel comes as its own points {x, y}: the whole run when it
  // is short, else the lowest and highest values of each stretch of samples and every sample
  // around the vessel's events. A column left out was 0 throughout.
  const columnNames = Object.keys(data.steps).filter((c) => c !== "t");
  const vessels = [];
  for (const track of data.tracks) {
    let v = vessels.find((x) => x.name === track.vessel);
    if (!v) {
      v = { name: track.vessel, cls: track.class, colour: VESSEL_COLOURS[vessels.length % VESSEL_COLOURS.length], columns: {}, first: track.first, sent: new Set() };
      for (const c of columnNames) v.columns[c] = { x: [], y: [] };
      vessels.push(v);
    }
    const times = {};
    for (const c of columnNames) {
      const col = track.columns[c];
      let x, y;
      if (!col) {
        x = track.first === track.last ? [track.first] : [track.first, track.last];
        y = x.map(() => 0);
      } else {
        x = typeof col.t === "string" ? times[col.t] : decode(col.t, data.steps.t);
        y = decode(col.v, data.steps[c]);
        v.sent.add(c);
      }
      times[c] = x;
      const into = v.columns[c];
      // a vessel seen again under its name after a gap: the line breaks between its tracks
      if (into.x.length) { into.x.push((into.x[into.x.length - 1] + x[0]) / 2); into.y.push(null); }
      into.x.push(...x);
      into.y.push(...y);
    }
    v.last = track.last;
  }
  // A vessel carried by another (the lander in its capsule) has its carrier's figures: its lines
  // start where it flies on its own, so that they do not hide the carrier's.
  for (const v of vessels) {
    const carried = [];
    for (const e of data.events) {
      if (e.vessel !== v.name) continue;
      if (e.event === "attached") carried.push([e.t, Infinity]);
      else if (e.event === "detached" && carried.length && carried[carried.length - 1][1] === Infinity) carried[carried.length - 1][1] = e.t;
    }
    if (!carried.length) continue;
    for (const c of columnNames) {
      const col = v.columns[c];
      col.y = col.y.map((y, i) => (carried.some(([from, to]) => col.x[i] >= from && col.x[i] < to) ? null : y));
      if (!col.y.some((y) => y !== null && y !== 0)) v.sent.delete(c);
    }
  }
  const reduced = data.tracks.some((k) => Object.values(k.columns).some((c) => Array.isArray(c.t) && c.t.length < Math.round((k.last - k.first) / data.interval) + 1));
  const byClass = (cls) => vessels.find((v) => v.cls === cls);
  // vessels that have anything but zero in a column
  const having = (column) => vessels.filter((v) => v.sent.has(column));

  // ---- small helpers ----
  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  // a number to d decimals, "–" for none; never "-0"
  const fixed = (v, d) => {
    if (v === null || v === undefined || !Number.isFinite(v)) return "–";
    const s = v.toFixed(d);
    return /^-0(\.0*)?$/.test(s) ? s.slice(1) : s;
  };
  const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;
  const eventName = (e) => (e.event === "key" && e.key ? "key " + e.key : e.event);

  // ---- header: how the run ended, and what it holds ----
  const mainEvents = data.events.filter((e) => e.event !== "config");
  const configCount = data.events.length - mainEvents.length;
  const ending = document.getElementById("ending");
  if (data.stopped) {
    ending.classList.add("stopped");
    ending.textContent = `Stopped by ${data.stopped} at t = ${fixed(data.end, 1)} s: the page shows the flight up to there.`;
  } else {
    ending.textContent = `Flown to t = ${fixed(data.end, 1)} s.`;
  }
  document.getElementById("facts").textContent =
    `${plural(vessels.length, "vessel")} · ${plural(data.moments.length, "moment")} of the mission · ` +
    `${plural(mainEvents.length, "event")} and ${plural(configCount, "configuration change")} · ` +
    `telemetry: ${data.samples} samples (every ${data.interval} s)` +
    (reduced ? "; the charts show the lowest and highest values of each stretch of the run, and every sample in the minute around each event" : "");
  // the run's outcome against its scenario's goal, as quarn worded it
  const outcome = document.getElementById("outcome");
  outcome.textContent = data.outcome ? data.outcome.text : "";
  outcome.hidden = !data.outcome;
  if (data.outcome) outcome.className = `outcome outcome-${data.outcome.verdict}`;
  if (data.summary) {
    document.getElementById("summary-section").hidden = false;
    document.getElementById("summary").textContent = data.summary.replace(/^\n+/, "");
  }

  // ---- what happened: the moments in words, then every event ----
  const momentsBody = document.querySelector("#moments tbody");
  for (const m of data.moments) {
    const row = el("tr", { class: "moment-" + m.kind, "data-t": String(m.t), "data-vessel": m.vessel });
    const cells = [fixed(m.t, 2), m.what, m.vessel, fixed(m.alt, 0), fixed(m.speed, 1), m.detail];
    cells.forEach((text) => row.appendChild(el("td", {}, text)));
    momentsBody.appendChild(row);
  }
  if (!data.moments.length) {
    momentsBody.appendChild(el("tr")).appendChild(el("td", { colspan: 6 }, "None of the mission's moments happened in this run; every event is listed below."));
    document.getElementById("raw-events").open = true;
  }
  document.getElementById("event-count").textContent = String(mainEvents.length);
  const OWN_FIELDS = new Set(["t", "event", "vessel", "alt", "airspeed"]);
  const body = document.querySelector("#timeline tbody");
  for (const e of data.events) {
    const row = el("tr", { "data-event": e.event, "data-vessel": e.vessel, "data-t": String(e.t) });
    if (e.event === "config") row.className = "config";
    const details = Object.entries(e)
      .filter(([k, v]) => !OWN_FIELDS.has(k) && v !== "")
      .map(([k, v]) => `${k}=${typeof v === "number" ? +v.toPrecision(6) : v}`)
      .join("  ");
    const cells = [fixed(e.t, 2), e.event, e.vessel, fixed(e.alt, 0), fixed(e.airspeed, 1), details];
    cells.forEach((text, i) => row.appendChild(el("td", i === 1 ? { class: "ev-" + e.event } : {}, text)));
    body.appendChild(row);
  }
  if (data.events.length === 0) body.appendChild(el("tr", {}, "")).appendChild(el("td", { colspan: 6 }, "No events."));
  document.getElementById("config-count").textContent = String(configCount);
  const showConfig = document.getElementById("show-config");
  showConfig.addEventListener("change", () => document.getElementById("timeline").classList.toggle("show-config", showConfig.checked));

  // ---- chart drawing ----
  // What the charts mark: the mission's moments, or in a run without them its events that
  // change what flies.
  const MARKED_EVENTS = new Set(["created", "deleted", "detached", "attached", "touchdown", "crash"]);
  const marks = data.moments.length
    ? data.moments.map((m) => ({ t: m.t, vessel: m.vessel, label: m.what, colour: MARK_COLOURS[m.kind] || "#999" }))
    : mainEvents.filter((e) => MARKED_EVENTS.has(e.event))
      .map((e) => ({ t: e.t, vessel: e.vessel, label: `${eventName(e)} ${e.vessel}`, colour: MARK_COLOURS[e.event] || "#999" }));

  // Dashed lines at the marks, with their labels across the top in up to three rows: a label
  // goes in the first row where it clears the one before it, or, where none has room, is left
  // to the line (zoom in to read it).
  const LABEL_ROWS = 3;
  function markLines(shown) {
    return {
      hooks: {
        draw: [(u) => {
          const ctx = u.ctx, { left, top, width, height } = u.bbox, px = devicePixelRatio || 1;
          const xOf = (m) => Math.round(u.valToPos(m.t, "x", true));
          const inside = (x) => x >= left && x <= left + width;
          ctx.save();
          ctx.beginPath();
          ctx.rect(left, top, width, height);
          ctx.clip();
          ctx.lineWidth = px;
          ctx.setLineDash([4 * px, 3 * px]);
          for (const m of shown) {
            const x = xOf(m);
            if (!inside(x)) continue;
            ctx.strokeStyle = m.colour;
            ctx.beginPath();
            ctx.moveTo(x, top);
            ctx.lineTo(x, top + height);
            ctx.stroke();
          }
          ctx.setLineDash([]);
          ctx.font = `${10.5 * px}px sans-serif`;
          ctx.textAlign = "left";
          ctx.textBaseline = "top";
          const rowHeight = 13 * px, pad = 2 * px;
          const rows = Array.from({ length: LABEL_ROWS }, () => []); // the spans taken in each row
          const free = (row, x0, w) => row.every(([a, b]) => x0 + w + 3 * px < a || x0 > b + 3 * px);
          let labelled = 0;
          for (const m of shown) {
            const x = xOf(m);
            if (!inside(x)) continue;
            const w = ctx.measureText(m.label).width + 2 * pad;
            // right of its line, or else left of it, in the first row with room; none: no label
            const sides = [x + 2 * px, x - w - 2 * px].filter((x0) => x0 >= left && x0 + w <= left + width);
            let row = -1, x0 = 0;
            for (let r = 0; r < LABEL_ROWS && row < 0; r++) {
              const fits = sides.find((s0) => free(rows[r], s0, w));
              if (fits !== undefined) { row = r; x0 = fits; }
            }
            if (row < 0) continue;
            rows[row].push([x0, x0 + w]);
            const y = top + 2 * px + row * rowHeight;
            ctx.fillStyle = "rgba(255,255,255,0.85)";
            ctx.fillRect(x0, y, w, rowHeight - px);
            ctx.fillStyle = m.colour;
            ctx.fillText(m.label, x0 + pad, y + px);
            labelled++;
          }
          ctx.restore();
          u.root.dataset.labelled = String(labelled);
        }],
      },
    };
  }

  // Horizontal lines at fixed values of the y scale, and dots at points, with their labels.
  function levelLines(levels, dots) {
    return {
      hooks: {
        draw: [(u) => {
          const ctx = u.ctx, { left, width } = u.bbox, px = devicePixelRatio || 1;
          ctx.save();
          for (const l of levels) {
            const y = Math.round(u.valToPos(l.value, "y", true));
            ctx.strokeStyle = l.colour;
            ctx.fillStyle = l.colour;
            ctx.lineWidth = 2 * px;
            ctx.setLineDash([8 * px, 4 * px]);
            ctx.beginPath();
            ctx.moveTo(left, y);
            ctx.lineTo(left + width, y);
            ctx.stroke();
            ctx.font = `bold ${11 * px}px sans-serif`;
            ctx.textAlign = "right";
            ctx.textBaseline = "bottom";
            ctx.fillText(l.label, left + width - 4 * px, y - 3 * px);
          }
          ctx.setLineDash([]);
          ctx.font = `${10.5 * px}px sans-serif`;
          ctx.textBaseline = "middle";
          const taken = []; // the boxes of the labels written: one that would overlap is left out
          for (const d of dots) {
            const x = u.valToPos(d.x, "x", true), y = u.valToPos(d.y, d.scale || "y", true);
            if (x < left || x > left + width) continue;
            ctx.fillStyle = d.colour;
            ctx.beginPath();
            ctx.arc(x, y, 4 * px, 0, 2 * Math.PI);
            ctx.fill();
            const w = ctx.measureText(d.label).width, right = x > left + width / 2;
            const box = { x0: right ? x - 7 * px - w : x + 7 * px, y0: y - 7 * px, w, h: 14 * px };
            if (taken.some((b) => box.x0 < b.x0 + b.w && b.x0 < box.x0 + box.w && box.y0 < b.y0 + b.h && b.y0 < box.y0 + box.h)) continue;
            taken.push(box);
            ctx.textAlign = "left";
            ctx.fillText(d.label, box.x0, y);
          }
          ctx.restore();
        }],
      },
    };
  }

  function figure(id, title, caption, where = "charts") {
    const fig = el("figure", { id: "chart-" + id, "data-chart": id });
    fig.appendChild(el("h3", {}, title));
    if (caption) fig.appendChild(el("figcaption", {}, caption));
    document.getElementById(where).appendChild(fig);
    return fig;
  }

  // A chart this run has nothing for: a short note below the others.
  function skipped(id, title, why) {
    const fig = figure(id, title, undefined, "absent");
    fig.classList.add("skipped");
    fig.appendChild(el("p", { class: "note" }, why));
  }

  // The time charts zoom together: a zoom on one (drag across it, double-click to undo, or the
  // buttons above) is every one's.
  let zooming = false;
  function zoomAll(min, max, from) {
    if (zooming) return;
    zooming = true;
    for (const c of charts) if (c.time && c.plot !== from) c.plot.setScale("x", { min, max });
    zooming = false;
  }

  // series: [{label, x, y, colour, decimals, scale ("y" or "y2"), dash}], each with its own
  // times: joined on one time axis, where a series has no point it is drawn across
  function chart(id, title, caption, series, opts) {
    const shared = series.every((s) => s.x === series[0].x);
    const aligned = shared ? [series[0].x, ...series.map((s) => s.y)] : uPlot.join(series.map((s) => [s.x, s.y]));
    const fig = figure(id, title, caption);
    const holder = el("div", { class: "plot" });
    fig.appendChild(holder);
    const scales = { x: { time: false }, y: opts.yRange ? { range: opts.yRange } : {} };
    const axes = [{ label: "time (s)" }, { label: opts.yLabel, size: 60 }];
    if (opts.y2Label) {
      scales.y2 = opts.y2Range ? { range: opts.y2Range } : {};
      axes.push({ scale: "y2", label: opts.y2Label, side: 1, size: 60, grid: { show: false } });
    }
    const plot = new uPlot({
      width: Math.max(300, fig.clientWidth - 2),
      height: CHART_HEIGHT,
      scales,
      axes,
      cursor: { sync: { key: "quarn-time" } },
      legend: { live: true },
      series: [
        { label: "t (s)", value: (u, v) => fixed(v, 1) },
        ...series.map((s) => ({
          label: s.label,
          stroke: s.colour,
          width: s.width || 1.5,
          dash: s.dash,
          paths: s.stepped ? uPlot.paths.stepped({ align: 1 }) : undefined,
          scale: s.scale || "y",
          spanGaps: false,
          points: { show: false },
          value: (u, v) => fixed(v, s.decimals),
        })),
      ],
      hooks: { setScale: [(u, key) => { if (key === "x") zoomAll(u.scales.x.min, u.scales.x.max, u); }] },
      plugins: [markLines(opts.marks || marks), levelLines(opts.levels || [], opts.dots || [])],
    }, aligned, holder);
    fig.dataset.points = String(series.reduce((n, s) => n + s.y.filter((v) => v != null).length, 0));
    charts.push({ id, plot, figure: fig, time: true });
    return plot;
  }

  const scaled = (values, factor) => values.map((v) => (v === null ? null : v * factor));
  // An angle's line broken where it wraps round (a jump of more than half a turn), rather than
  // drawn across the chart.
  const breakWraps = (values) => values.map((v, i) => (v !== null && i + 1 < values.length && values[i + 1] !== null &&
    Math.abs(values[i + 1] - v) > 180 ? null : v));

  // One series per vessel that has anything in the column (or each of `among`), optionally scaled.
  function perVessel(column, decimals, factor = 1, among = having(column)) {
    return among.map((v) => ({ label: v.name, colour: v.colour, decimals, x: v.columns[column].x, y: scaled(v.columns[column].y, factor) }));
  }

  // A column's values at the times of another's, by linear interpolation (the reduced columns of
  // one vessel keep their own times).
  function valuesAt(col, times) {
    if (col.x === times) return col.y;
    const out = new Array(times.length);
    let j = 0;
    for (let i = 0; i < times.length; i++) {
      const t = times[i];
      while (j + 1 < col.x.length && col.x[j + 1] <= t) j++;
      const a = col.y[j], b = col.y[Math.min(j + 1, col.x.length - 1)];
      const t0 = col.x[j], t1 = col.x[Math.min(j + 1, col.x.length - 1)];
      out[i] = a === null || b === null ? null : t1 > t0 ? a + ((b - a) * (t - t0)) / (t1 - t0) : a;
    }
    return out;
  }

  // The altitude against the airspeed of each vessel that met the air, below the air's top: the
  // entry's path, with the moments on it.
  function altitudeVelocity(among) {
    const fig = figure("altitude-velocity", "Entry: altitude against airspeed",
      `Each vessel that met the air, from ${ENTRY_TOP / 1000} km down; the dots are the mission's moments.`);
    const holder = el("div", { class: "plot" });
    fig.appendChild(holder);
    const sets = [null], series = [{}];
    let points = 0;
    for (const v of among) {
      const alt = v.columns.alt, speed = valuesAt(v.columns.airspeed, alt.x);
      const xs = [], ys = [];
      alt.y.forEach((h, i) => {
        if (h === null || h > ENTRY_TOP || speed[i] === null) return;
        xs.push(speed[i]);
        ys.push(h / 1000);
      });
      if (!xs.length) continue;
      points += xs.length;
      sets.push([xs, ys]);
      series.push({ label: v.name, stroke: v.colour, width: 1.5, facets: [{ scale: "x", auto: true }, { scale: "y", auto: true }] });
    }
    const dots = data.moments.filter((m) => m.alt <= ENTRY_TOP && among.some((v) => v.name === m.vessel) && m.kind === "sequence")
      .map((m) => ({ x: m.speed, y: m.alt / 1000, label: m.what, colour: MARK_COLOURS.sequence }));
    const plot = new uPlot({
      mode: 2, width: Math.max(300, fig.clientWidth - 2), height: CHART_HEIGHT,
      scales: { x: { time: false }, y: {} },
      axes: [{ label: "airspeed (m/s)" }, { label: "altitude (km)", size: 60 }],
      legend: { live: false },
      series,
      plugins: [levelLines([], dots)],
    }, sets, holder);
    fig.dataset.points = String(points);
    charts.push({ id: "altitude-velocity", plot, figure: fig, time: false });
  }

  // The attitude of one vessel at a time, chosen in the figure: pitch and bank on the left axis,
  // heading on the right (its line breaks where it wraps round north).
  function attitude() {
    const build = (v) => [
      { label: "pitch", colour: "#1f77b4", decimals: 1, x: v.columns.pitch.x, y: v.columns.pitch.y },
      { label: "bank", colour: "#d62728", decimals: 1, x: v.columns.bank.x, y: breakWraps(v.columns.bank.y) },
      { label: "heading", colour: "#2ca02c", decimals: 1, scale: "y2", x: v.columns.heading.x, y: breakWraps(v.columns.heading.y) },
    ];
    const start = byClass(CAPSULE_CLASS) || vessels[0];
    const plot = chart("attitude", "Attitude",
      "Pitch of the nose above the horizon and bank about it (left axis), heading of the nose from north (right axis), in degrees.",
      build(start), { yLabel: "pitch, bank (°)", y2Label: "heading (°)", y2Range: [0, 360] });
    const fig = document.getElementById("chart-attitude");
    const pick = el("select", { "aria-label": "vessel" });
    for (const v of vessels) pick.appendChild(el("option", { value: v.name }, v.name));
    pick.value = start.name;
    pick.addEventListener("change", () => {
      const s = build(vessels.find((v) => v.name === pick.value));
      plot.setData(uPlot.join(s.map((x) => [x.x, x.y])));
    });
    const label = el("label", { class: "picker" }, "vessel ");
    label.appendChild(pick);
    fig.insertBefore(label, fig.querySelector(".plot"));
  }

  // ---- the charts ----
  const inAir = having("dynp");
  if (vessels.length === 0) {
    skipped("flight", "Flight", "This run wrote no telemetry.");
  } else {
    chart("altitude", "Altitude", "Height above the ground, every vessel; dashed lines mark the moments of the mission.",
      perVessel("alt", 3, 0.001, vessels), { yLabel: "altitude (km)" });
    chart("airspeed", "Airspeed", "Speed relative to the air.", perVessel("airspeed", 1, 1, vessels), { yLabel: "airspeed (m/s)" });
    chart("vspeed", "Vertical speed", "Upward positive.", perVessel("vspeed", 2, 1, vessels), { yLabel: "vertical speed (m/s)" });

    if (inAir.length) {
      altitudeVelocity(inAir);
      chart("mach", "Mach number", `Airspeed over the speed of sound where the vessel is; 0 above the air (${ENTRY_TOP / 1000} km).`, perVessel("mach", 2, 1, inAir), { yLabel: "Mach" });
      chart("dynp", "Dynamic pressure", "Half the air's density times the airspeed squared: the load the air puts on the vessel.",
        perVessel("dynp", 2, 0.001, inAir), { yLabel: "dynamic pressure (kPa)" });
    } else {
      skipped("air", "Entry", "No vessel met the air: no altitude–airspeed, Mach or dynamic-pressure chart.");
    }
    const pushed = having("gload");
    if (pushed.length) {
      const decel = data.peaks.deceleration;
      chart("acceleration", "Acceleration", "What thrust and the air give each vessel (and whatever carries it), in Earth g " +
        "(9.81 m/s²): what an accelerometer on board reads in flight; the ground's push is not counted." +
        (decel && decel.value > 0 ? ` The entry capsule's peak deceleration, over every step: ${fixed(decel.value / STANDARD_GRAVITY, 2)} g ` +
          `(${fixed(decel.value, 1)} m/s²) at t = ${fixed(decel.t, 2)} s, ${fixed(decel.alt, 0)} m up.` : ""),
        perVessel("gload", 3, 1, pushed),
        { yLabel: "acceleration (g)", dots: decel && decel.value > 0 ? [{ x: decel.t, y: decel.value / STANDARD_GRAVITY, label: "peak", colour: "#000" }] : [] });
    } else {
      skipped("acceleration", "Acceleration", "Neither thrust nor the air acted on any vessel.");
    }
    attitude();
    if (inAir.length)
      chart("aoa", "Angle of attack", "The angle between the nose and the air flowing past, in the vessel's up–forward plane; positive with the air from below.",
        perVessel("aoa", 1, 1, inAir).map((s) => ({ ...s, y: breakWraps(s.y) })), { yLabel: "angle of attack (°)" });

    const capsule = byClass(CAPSULE_CLASS);
    if (capsule && capsule.sent.has("drag")) {
      const drag = capsule.columns.drag;
      const sampled = drag.y.reduce((m, v) => (v !== null && v > m ? v : m), 0);
      const peak = data.peaks.drag && data.peaks.drag.value > 0 ? data.peaks.drag : null;
      const agree = peak && Math.abs(peak.value - sampled) < 50;
      chart("capsule-drag", `Entry capsule (${capsule.name}): drag`,
        (peak ? `Peak ${fixed(peak.value / 1000, 1)} kN at t = ${fixed(peak.t, 2)} s, ${fixed(peak.alt, 0)} m up (the dot), over every step` +
          (agree ? "" : `; the line, sampled every ${data.interval} s, tops out at ${fixed(sampled / 1000, 1)} kN`) : `Peak ${fixed(sampled / 1000, 1)} kN`) +
        `. The capsule breaks up above ${BREAK_UP_DRAG / 1000} kN.`,
        [{ label: "drag", colour: capsule.colour, decimals: 2, x: drag.x, y: scaled(drag.y, 0.001) }],
        {
          yLabel: "drag (kN)",
          yRange: (u, min, max) => [0, Math.max(max, BREAK_UP_DRAG / 1000) * 1.08],
          levels: [{ value: BREAK_UP_DRAG / 1000, label: `break-up ${BREAK_UP_DRAG / 1000} kN`, colour: "#d62728" }],
          dots: peak ? [{ x: peak.t, y: peak.value / 1000, label: `${fixed(peak.value / 1000, 1)} kN`, colour: "#000" }] : [],
        });
    } else {
      skipped("capsule", "Entry capsule", capsule ? "The entry capsule met no air in this run." : "No entry capsule flew in this run.");
    }

    const lander = byClass(LANDER_CLASS);
    const free = lander && data.moments.some((m) => m.vessel === lander.name && (m.what === "lander released" || m.what === "lander touchdown"));
    if (lander && free) {
      const touchdown = mainEvents.find((e) => e.event === "touchdown" && e.vessel === lander.name);
      const end = touchdown ? touchdown.t + AFTER_TOUCHDOWN : lander.last;
      const start = Math.max(lander.first, (touchdown ? touchdown.t : end) - LAST_MINUTE);
      // a column's points within [start, end]
      const slice = (column) => {
        const { x, y } = lander.columns[column];
        const i0 = x.findIndex((t) => t >= start - 1e-9);
        let i1 = x.findIndex((t) => t > end + 1e-9);
        if (i1 < 0) i1 = x.length;
        return i0 < 0 ? { x: [], y: [] } : { x: x.slice(i0, i1), y: y.slice(i0, i1) };
      };
      const when = touchdown
        ? `the last ${LAST_MINUTE} s before its touchdown at t = ${fixed(touchdown.t, 1)} s, and ${AFTER_TOUCHDOWN} s after`
        : `its last ${fixed(end - start, 0)} s of telemetry (it did not touch down)`;
      const landerMarks = marks.filter((m) => m.vessel === lander.name);
      if (["thr0", "thr1", "thr2"].some((c) => lander.sent.has(c))) {
        // the clusters pulse faster than a minute's chart can show, so their mean over a few
        // seconds is drawn over the levels themselves
        const CLUSTER_COLOURS = [[31, 119, 180], [255, 127, 14], [44, 160, 44]];
        const MEAN_WINDOW = 3; // s, centred
        const windowMean = ({ x, y }) => y.map((v, i) => {
          if (v === null) return null;
          let sum = 0, count = 0;
          for (let j = 0; j < y.length; j++)
            if (y[j] !== null && Math.abs(x[j] - x[i]) <= MEAN_WINDOW / 2 + 1e-9) { sum += y[j]; count++; }
          return sum / count;
        });
        chart("lander-clusters", `Lander (${lander.name}): engine clusters`,
          `Thrust level of each of the three clusters over ${when}. Thin: the level at each sample; ` +
          `bold: its mean over ${MEAN_WINDOW} s. Drag across the chart to zoom in on the pulses.`,
          ["thr0", "thr1", "thr2"].flatMap((c, k) => {
            const rgb = CLUSTER_COLOURS[k].join(",");
            const level = slice(c);
            return [
              { label: `cluster ${k + 1}`, colour: `rgba(${rgb},0.35)`, width: 1, stepped: true, decimals: 3, x: level.x, y: level.y },
              { label: `cluster ${k + 1}, ${MEAN_WINDOW} s mean`, colour: `rgb(${rgb})`, width: 2.5, decimals: 3, x: level.x, y: windowMean(level) },
            ];
          }),
          { yLabel: "level (0 to 1)", yRange: [0, 1.05], marks: landerMarks });
      } else {
        skipped("lander-clusters", "Lander engines", "The lander's engines never fired.");
      }
      const height = slice("alt"), vspeed = slice("vspeed");
      chart("lander-descent", `Lander (${lander.name}): height and descent rate`, `Over ${when}. The descent rate is the downward speed.`,
        [
          { label: "height (m)", colour: "#1f77b4", decimals: 1, x: height.x, y: height.y },
          { label: "descent rate (m/s)", colour: "#d62728", decimals: 2, scale: "y2", x: vspeed.x, y: scaled(vspeed.y, -1) },
        ],
        { yLabel: "height above the ground (m)", y2Label: "descent rate (m/s)", marks: landerMarks });
    } else {
      skipped("lander", "Lander", lander ? "The lander never flew on its own in this run." : "No lander flew in this run.");
    }

    chart("mass", "Mass", "Each vessel's mass, propellant included.", perVessel("mass", 1, 1, vessels), { yLabel: "mass (kg)" });
    const withPropellant = vessels.filter((v) => v.columns.propellant.y.some((p) => p !== null && p > 0));
    if (withPropellant.length) {
      chart("propellant", "Propellant", "Vessels that carry propellant.", perVessel("propellant", 2, 1, withPropellant), { yLabel: "propellant (kg)" });
    } else {
      skipped("propellant", "Propellant", "No vessel in this run carries propellant.");
    }
  }

  // ---- the time window: the whole flight or its last minutes, for every time chart ----
  const zoom = document.getElementById("zoom");
  const first = vessels.length ? Math.min(...vessels.map((v) => v.first)) : 0;
  zoom.appendChild(document.createTextNode("Show "));
  for (const [name, span] of WINDOWS) {
    if (span !== Infinity && span >= data.end - first) continue;
    const b = el("button", { type: "button", "data-span": String(span) }, name);
    b.addEventListener("click", () => zoomAll(span === Infinity ? first : data.end - span, data.end, null));
    zoom.appendChild(b);
  }
  zoom.appendChild(document.createTextNode(" — or drag across a chart to zoom in; double-click it to zoom out. " +
    "Move the pointer over a chart to read its values."));

  // ---- what the lines mean ----
  const key = document.getElementById("event-key");
  key.textContent = (data.moments.length
    ? "Dashed lines mark the mission's moments (blue; red for a crash), labelled where there is room: zoom in to read the rest."
    : "Dashed lines mark the events that change what flies, labelled where there is room.") +
    " A vessel carried by another is drawn from when it flies on its own.";

  // ---- head-up displays, as drawn on a 1024 × 768 screen ----
  const hud = document.getElementById("hud");
  if (data.huds.length === 0) {
    hud.appendChild(el("p", { class: "note" }, data.focus
      ? `No vessel drew anything on its head-up display while it had the focus (${data.focus} has it at the end).`
      : "No vessel had the focus."));
  }
  const NS = "http://www.w3.org/2000/svg";
  for (const shot of data.huds) {
    const atEnd = shot.vessel === data.focus && shot.t === data.end;
    const fig = el("figure", { class: "hud-shot" });
    fig.appendChild(el("h3", {}, shot.vessel));
    fig.appendChild(el("figcaption", {}, atEnd
      ? `At the end of the run, t = ${fixed(shot.t, 1)} s.`
      : `As it last drew it while it had the focus, t = ${fixed(shot.t, 1)} s.`));
    const svg = document.createElementNS(NS, "svg");
    svg.setAttribute("viewBox", `0 0 ${HUD_WIDTH} ${HUD_HEIGHT}`);
    svg.setAttribute("class", "hud-screen");
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", `head-up display of ${shot.vessel}`);
    svg.dataset.vessel = shot.vessel;
    svg.dataset.t = String(shot.t);
    const bg = document.createElementNS(NS, "rect");
    bg.setAttribute("width", HUD_WIDTH);
    bg.setAttribute("height", HUD_HEIGHT);
    bg.setAttribute("fill", "#000");
    svg.appendChild(bg);
    for (const [x, y, colour, text] of shot.texts) {
      const t = document.createElementNS(NS, "text");
      t.setAttribute("x", x);
      t.setAttribute("y", y);
      t.setAttribute("fill", colour);
      t.setAttribute("font-size", HUD_FONT);
      t.setAttribute("dominant-baseline", "hanging"); // (x, y) is the text's top left
      t.textContent = text;
      svg.appendChild(t);
    }
    fig.appendChild(svg);
    hud.appendChild(fig);
  }

  // ---- charts follow the page's width ----
  let pending = false;
  window.addEventListener("resize", () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      for (const c of charts) c.plot.setSize({ width: Math.max(300, c.figure.clientWidth - 2), height: CHART_HEIGHT });
    });
  });

  // for the page's own test
  window.quarnReport = {
    charts: charts.map((c) => c.id),
    vessels: vessels.map((v) => v.name),
    // the x range of a time chart, and the data it draws: [times, ...series]
    range: (id) => { const c = charts.find((x) => x.id === id); return c ? [c.plot.scales.x.min, c.plot.scales.x.max] : null; },
    series: (id) => { const c = charts.find((x) => x.id === id); return c ? c.plot.data : null; },
    labels: (id) => { const c = charts.find((x) => x.id === id); return c ? c.plot.series.map((s) => s.label) : []; },
    labelled: (id) => Number(document.querySelector(`#chart-${id} .uplot`)?.dataset.labelled || 0),
  };
})();
