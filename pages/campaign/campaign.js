// Draws the campaign page from its data block: the success headline and outcomes, the landing
// scatter with its 99 % ellipse, the touchdown-speed histogram, each input against the outcome,
// the grid as a heat map and the printed summary. Every run drawn can be pointed at (its number,
// outcome and inputs) and clicked (its row, its replay if it has one, and how to fly it again).
// Needs only the chart library inlined before it; nothing is fetched.
"use strict";

(function () {
  const CHART_WIDTH = 560, CHART_HEIGHT = 360, SMALL_HEIGHT = 240;
  const LANDED = 0; // the first outcome
  const OUTCOME_COLOURS = ["#2ca02c", "#7f7f7f", "#9467bd", "#8c564b", "#aec7e8", "#e377c2", "#d62728", "#ff7f0e",
                           "#bcbd22", "#17becf", "#000000"];
  const HISTOGRAM_BINS = 30;
  const HOVER_REACH = 8; // px from a dot that still points at it
  // what a grid cell says of its most frequent failure
  const SHORT = { capsule_breakup: "break-up", no_parachute: "no chute", heatshield_kept: "shield", lander_deleted: "deleted",
                  lander_not_released: "kept", crash_hard_touchdown: "hard", crash_tipped: "tipped", crash_tank_empty: "dry",
                  still_flying: "flying", fault: "fault", landed: "" };

  const data = JSON.parse(document.getElementById("quarn-data").textContent);
  const summary = data.summary;
  const runs = data.runs;
  const charts = []; // every chart drawn: {id, plot, figure, points: [{run, x, y}]}

  const el = (tag, attrs, text) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const pct = (p) => (100 * p).toFixed(1) + " %";
  const figureIndex = (name) => data.figure_names.findIndex((f) => f.name === name);
  const figure = (name) => runs.figures[figureIndex(name)];
  const downrange = figure("downrange"), crossrange = figure("crossrange"), vspeed = figure("touchdown_vspeed");
  const runName = (i) => `run-${String(runs.index[i]).padStart(4, "0")}`;
  const hasReplay = new Set(runs.replays);
  const replayOf = (index) => `failures/run-${String(index).padStart(4, "0")}.replay.html`;
  const num = (v) => (v === null ? "–" : String(+v.toPrecision(5)));

  // ---- the headline and the outcomes ----
  const facts = summary.campaign;
  document.getElementById("facts").textContent =
    `${summary.runs} runs, seed ${facts.seed}, dispersions ${facts.dispersions}` + (facts.grid ? `, grid ${facts.grid}` : "") +
    (runs.shown < summary.runs ? ` (the charts show the first ${runs.shown} runs)` : "");
  document.getElementById("headline").textContent =
    `Goal met (${facts.goal}) in ${summary.landed} of ${summary.runs} runs: ${pct(summary.success.probability)} ` +
    `(95 % Wilson interval ${pct(summary.success.wilson95_low)} to ${pct(summary.success.wilson95_high)})`;
  const body = document.querySelector("#outcomes tbody");
  data.outcome_names.forEach((name, i) => {
    const n = summary.outcomes[name];
    if (!n) return;
    const tr = el("tr", { "data-outcome": name });
    const td = el("td");
    td.append(el("span", { class: "swatch", style: `background:${OUTCOME_COLOURS[i]}` }), name);
    // the failed runs of this outcome that have a replay (among those the page carries)
    const replays = el("td", { class: "replays" });
    for (const index of runs.replays) {
      const at = runs.index.indexOf(index);
      if (at < 0 || runs.outcome[at] !== i) continue;
      if (replays.childNodes.length) replays.append(" ");
      replays.append(el("a", { href: replayOf(index), "data-run": String(index) }, `run ${index}`));
    }
    tr.append(td, el("td", {}, String(n)), el("td", {}, pct(n / summary.runs)), el("td", {}, meaningOf(name)), replays);
    body.append(tr);
  });
  // what decides: the lander's touchdowns against its legs' limit, and the most frequent failure
  const td = summary.touchdowns;
  const decides = [];
  if (td.limit_mps !== null && td.runs > 0)
    decides.push(`${td.faster_than_limit} of ${td.runs} touchdowns were faster than the lander's legs take ` +
      `(${td.limit_mps} m/s, MaxImpactSpeed in its class file).`);
  const failures = data.outcome_names.slice(1).map((n) => [n, summary.outcomes[n]]).filter(([, n]) => n > 0)
    .sort((a, b) => b[1] - a[1]);
  if (failures.length) {
    const [name, n] = failures[0];
    decides.push(`Most failures: ${name}, ${n} of ${summary.runs} runs` +
      (name === "crash_hard_touchdown" && td.limit_mps !== null
        ? `: the touchdown speed against the legs' ${td.limit_mps} m/s decides them (the histogram below).` : "."));
  }
  if (td.limit_mps !== null && td.runs > 0)
    decides.push("To see the margins under another leg rating, edit MaxImpactSpeed in the lander's class file " +
      "(data/config/vessels/QUARN/quarn_vlqn.cfg, or a copy of the folder given with --config) and fly the campaign again.");
  document.getElementById("decides").textContent = decides.join(" ");
  document.getElementById("how").textContent =
    "Point at a run's dot in any chart for its number, outcome and inputs; click it for its whole row. Every run that did " +
    `not land is written to failures/ beside this page as a scenario and key script (${data.again.replace("RUN", "run-NNNN")} ` +
    "flies it again, from this folder, to the same numbers); the first few of each way of failing also have a 3-D replay, " +
    "linked in the table above.";
  function meaningOf(name) {
    const line = data.text.split("\n").find((l) => l.trim().startsWith(name + " "));
    return line ? line.replace(/^\s*\S+\s+\d+\s+[\d.]+ %\s+/, "") : "";
  }

  // ---- one run, as a person asks about it ----
  const tip = el("div", { id: "tip", role: "tooltip", hidden: "" });
  document.body.append(tip);
  function tipText(i) {
    const lines = [`run ${runs.index[i]}: ${data.outcome_names[runs.outcome[i]]}` +
      (vspeed[i] !== null ? `, touchdown ${num(vspeed[i])} m/s` : "")];
    // the inputs that vary, strongest first, as the drivers' charts have them
    for (const d of summary.drivers) {
      const q = data.inputs.findIndex((x) => x.name === d.quantity);
      lines.push(`  ${d.quantity} ${num(runs.inputs[q][i])}${data.inputs[q].unit ? " " + data.inputs[q].unit : ""}`);
    }
    lines.push("click for the whole row");
    return lines.join("\n");
  }
  // The chosen run's row: its inputs and figures, its replay, and how to fly it again.
  function selectRun(i) {
    const box = document.getElementById("run");
    box.replaceChildren();
    box.dataset.run = String(runs.index[i]);
    document.getElementById("run-section").hidden = false;
    const name = runName(i), outcome = data.outcome_names[runs.outcome[i]];
    box.append(el("h3", {}, `Run ${runs.index[i]}: ${outcome}`));
    const fault = runs.faults[String(i)];
    if (fault) box.append(el("p", { class: "fault" }, fault));
    const how = el("p");
    if (runs.outcome[i] === LANDED) {
      how.textContent = "It landed: the campaign writes only the runs that did not land to failures/.";
    } else {
      how.append("Fly it again from this folder: ");
      how.append(el("code", { id: "again" }, data.again.replace("RUN", name)));
      if (hasReplay.has(runs.index[i])) {
        how.append(" · ");
        how.append(el("a", { href: replayOf(runs.index[i]), id: "replay-link" }, "its 3-D replay"));
      }
    }
    box.append(how);
    const table = (title, names, values) => {
      box.append(el("h4", {}, title));
      const t = el("table", { class: "row" });
      names.forEach((q, k) => {
        const tr = el("tr");
        const v = values[k][i];
        tr.append(el("th", {}, q.name), el("td", {}, v === null ? "–" : `${num(v)}${q.unit ? " " + q.unit : ""}`));
        t.append(tr);
      });
      box.append(t);
    };
    table("What was drawn", data.inputs, runs.inputs);
    table("What became of it (runs.csv)", data.figure_names, runs.figures);
  }

  document.getElementById("run-close").addEventListener("click", () => { document.getElementById("run-section").hidden = true; });

  // Pointing at a chart's dots: the nearest within reach shows its run; a click opens it.
  function pointable(c) {
    const over = c.plot.over;
    const nearest = (e) => {
      const r = over.getBoundingClientRect();
      const mx = e.clientX - r.left, my = e.clientY - r.top;
      let best = null, bestD = HOVER_REACH;
      for (const p of c.points) {
        const d = Math.hypot(c.plot.valToPos(p.x, "x") - mx, c.plot.valToPos(p.y, p.scale || "y") - my);
        if (d < bestD) { best = p; bestD = d; }
      }
      return best;
    };
    over.addEventListener("mousemove", (e) => {
      const p = nearest(e);
      over.style.cursor = p ? "pointer" : "";
      if (!p) { tip.hidden = true; return; }
      tip.textContent = tipText(p.run);
      tip.dataset.run = String(runs.index[p.run]);
      tip.hidden = false;
      tip.style.left = `${e.pageX + 12}px`;
      tip.style.top = `${e.pageY + 12}px`;
    });
    over.addEventListener("mouseleave", () => { tip.hidden = true; });
    over.addEventListener("click", (e) => {
      const p = nearest(e);
      if (p) selectRun(p.run);
    });
  }

  // A paths builder drawing each point as a dot (uPlot draws lines otherwise); the series'
  // points in facet mode ([xs, ys]) or against the shared x values.
  function dots(radius) {
    return (u, sidx, i0, i1) => {
      const d = u.data[sidx];
      const xs = u.mode === 2 ? d[0] : u.data[0], ys = u.mode === 2 ? d[1] : d;
      const path = new Path2D();
      for (let i = u.mode === 2 ? 0 : i0; i <= (u.mode === 2 ? xs.length - 1 : i1); i++) {
        if (xs[i] === null || ys[i] === null) continue;
        const x = u.valToPos(xs[i], "x", true), y = u.valToPos(ys[i], "y", true);
        path.moveTo(x + radius, y);
        path.arc(x, y, radius, 0, 2 * Math.PI);
      }
      return { fill: path, stroke: path };
    };
  }

  // A dashed line at a value of the x or y scale, with its label.
  function limitLine(scale, value, label) {
    return {
      hooks: {
        draw: [(u) => {
          const ctx = u.ctx, { left, top, width, height } = u.bbox, px = devicePixelRatio || 1;
          const at = Math.round(u.valToPos(value, scale, true));
          if (scale === "x" ? at < left || at > left + width : at < top || at > top + height) return;
          ctx.save();
          ctx.strokeStyle = ctx.fillStyle = "#d62728";
          ctx.lineWidth = 2 * px;
          ctx.setLineDash([8 * px, 4 * px]);
          ctx.beginPath();
          if (scale === "x") { ctx.moveTo(at, top); ctx.lineTo(at, top + height); }
          else { ctx.moveTo(left, at); ctx.lineTo(left + width, at); }
          ctx.stroke();
          ctx.font = `bold ${11 * px}px sans-serif`;
          ctx.textBaseline = "top";
          ctx.textAlign = scale === "x" ? "left" : "right";
          if (scale === "x") ctx.fillText(label, at + 4 * px, top + 4 * px);
          else ctx.fillText(label, left + width - 4 * px, at + 3 * px);
          ctx.restore();
        }],
      },
    };
  }
  const limit = td.limit_mps;

  function figureBox(id, title, parent) {
    const f = el("figure", { id: "chart-" + id, "data-chart": id });
    f.append(el("figcaption", {}, title));
    (parent || document.getElementById("charts")).append(f);
    return f;
  }
  // a chart the campaign has nothing for says why
  function absent(id, why) {
    const f = el("figure", { "data-chart": id, class: "skipped" });
    f.append(el("p", { class: "note" }, why));
    document.getElementById("absent").append(f);
  }
  function drawn(id, plot, f, points, count) {
    f.dataset.points = String(count);
    const c = { id, plot, figure: f, points };
    charts.push(c);
    if (points.length) pointable(c);
  }

  // ---- landing scatter with the 99 % ellipse (landed runs), km from the nominal site, drawn to
  // one scale on both axes so that the footprint keeps its shape ----
  function scatter() {
    const byOutcome = data.outcome_names.map(() => ({ x: [], y: [] }));
    const points = [];
    for (let i = 0; i < runs.shown; i++) {
      if (downrange[i] === null || crossrange[i] === null) continue;
      const p = { run: i, x: crossrange[i] / 1000, y: downrange[i] / 1000 };
      byOutcome[runs.outcome[i]].x.push(p.x);
      byOutcome[runs.outcome[i]].y.push(p.y);
      points.push(p);
    }
    const present = byOutcome.map((s, i) => ({ s, i })).filter((o) => o.s.x.length);
    if (!present.length) return absent("landing", "Landing scatter: no run came down with its lander.");
    const e = summary.landing_ellipse_99;
    const ring = { x: [], y: [] };
    if (e.runs >= 3) {
      const a = (e.major_axis_from_downrange_deg * Math.PI) / 180;
      for (let k = 0; k <= 72; k++) {
        const t = (2 * Math.PI * k) / 72;
        const d = e.semi_major_m * Math.cos(t), c = e.semi_minor_m * Math.sin(t);
        ring.y.push((e.center_downrange_m + d * Math.cos(a) - c * Math.sin(a)) / 1000);
        ring.x.push((e.center_crossrange_m + d * Math.sin(a) + c * Math.cos(a)) / 1000);
      }
    }
    const f = figureBox("landing", "Where the lander came down: downrange against crossrange from the nominal site (km, " +
      "both axes to the same scale)" + (ring.x.length ? ", with the 99 % ellipse of the landed runs"
        : e.runs > 0 ? `; no ellipse: ${e.runs} run(s) landed, fewer than the 3 it needs` : "; no ellipse: no run landed"));
    const sets = [null];
    const series = [{}];
    for (const { s, i } of present) {
      sets.push([s.x, s.y]);
      series.push({ label: data.outcome_names[i], stroke: OUTCOME_COLOURS[i], fill: OUTCOME_COLOURS[i],
                    facets: [{ scale: "x", auto: false }, { scale: "y", auto: false }], paths: dots(3) });
    }
    if (ring.x.length) {
      sets.push([ring.x, ring.y]);
      series.push({ label: "99 % ellipse", stroke: "#000", width: 1.5,
                    facets: [{ scale: "x", auto: false }, { scale: "y", auto: false }] });
    }
    // every point and the ellipse inside, with a margin; then the shorter side widened so that a
    // km is as long across as down
    const xs = points.map((p) => p.x).concat(ring.x), ys = points.map((p) => p.y).concat(ring.y);
    const span = (v) => [Math.min(...v), Math.max(...v)];
    let [x0, x1] = span(xs), [y0, y1] = span(ys);
    const pad = 0.06 * Math.max(x1 - x0, y1 - y0, 0.2);
    x0 -= pad; x1 += pad; y0 -= pad; y1 += pad;
    const plot = new uPlot({
      mode: 2, width: CHART_WIDTH, height: CHART_HEIGHT,
      scales: { x: { time: false, auto: false, range: [x0, x1] }, y: { auto: false, range: [y0, y1] } },
      axes: [{ label: "crossrange (km)" }, { label: "downrange (km)" }],
      legend: { live: false },
      cursor: { drag: { x: false, y: false } },
      series,
    }, sets, f);
    const { width, height } = plot.bbox; // device pixels: only their ratio counts
    const perX = (x1 - x0) / width, perY = (y1 - y0) / height;
    if (perX > perY) { const grow = (perX * height - (y1 - y0)) / 2; y0 -= grow; y1 += grow; }
    else { const grow = (perY * width - (x1 - x0)) / 2; x0 -= grow; x1 += grow; }
    plot.batch(() => {
      plot.setScale("x", { min: x0, max: x1 });
      plot.setScale("y", { min: y0, max: y1 });
    });
    drawn("landing", plot, f, points, points.length);
  }

  // ---- touchdown vertical speed, against the legs' limit ----
  function histogram() {
    const v = vspeed.filter((x) => x !== null);
    if (!v.length) return absent("touchdown", "Touchdown speed: no lander touched down.");
    // the bins span up to three times the median (and past the limit); the last, drawn apart,
    // holds every faster touchdown too, so that a few crashes do not squeeze the rest into one bar
    const sorted = [...v].sort((a, b) => a - b);
    const lo = 0, median = sorted[Math.floor(sorted.length / 2)];
    let hi = Math.min(sorted[sorted.length - 1], Math.max(3 * median, 1));
    if (limit !== null) hi = Math.max(hi, 1.25 * limit);
    const width = (hi - lo) / HISTOGRAM_BINS;
    const x = [], y = [], over = [];
    for (let k = 0; k < HISTOGRAM_BINS; k++) { x.push(lo + (k + 0.5) * width); y.push(0); over.push(null); }
    const faster = v.filter((s) => s > hi).length;
    for (const s of v) if (s <= hi) y[Math.max(0, Math.min(HISTOGRAM_BINS - 1, Math.floor((s - lo) / width)))]++;
    if (faster) { x.push(hi + 1.5 * width); y.push(null); over.push(faster); }
    const f = figureBox("touchdown", "Lander touchdown speed, downward (m/s): runs in each bin" +
      (limit !== null ? `; the dashed line is the most its legs take (${limit} m/s): faster is a crash (so is a ` +
        "slower touchdown where a tilted lander's foot or body meets the ground faster: impact_speed in runs.csv)" : "") +
      (faster ? `. The red bar past the axis's end is not a bin of its own: it counts the ${faster} touchdowns faster ` +
        `than ${hi.toFixed(1)} m/s, up to ${sorted[sorted.length - 1].toFixed(1)} m/s` : ""));
    const series = [{}, { label: "runs", stroke: "#1f77b4", fill: "#1f77b488", paths: uPlot.paths.bars({ size: [0.9, 60] }) }];
    if (faster) series.push({ label: `faster than ${hi.toFixed(1)} m/s`, stroke: "#b00020", fill: "#b0002055", dash: [4, 3],
      paths: uPlot.paths.bars({ size: [0.9, 60] }) });
    const plot = new uPlot({
      width: CHART_WIDTH, height: CHART_HEIGHT, scales: { x: { time: false, range: [lo, faster ? hi + 2.5 * width : hi] } },
      axes: [{ label: "touchdown speed (m/s)" }, { label: "runs" }],
      legend: { live: false },
      series,
      plugins: [...(limit !== null ? [limitLine("x", limit, `legs' limit ${limit} m/s`)] : []),
                ...(faster ? [limitLine("x", hi + 0.5 * width, `> ${hi.toFixed(1)}`)] : [])],
    }, faster ? [x, y, over] : [x, y], f);
    if (faster) f.dataset.overflow = String(faster);
    drawn("touchdown", plot, f, [], v.length);
  }

  // ---- each dispersed input against the outcome and the touchdown speed ----
  // Every run as a dot in its outcome's colour at its touchdown speed (at 0 if it never touched
  // down), the legs' limit dashed, and the share landed in each tenth of the input's range.
  function drivers() {
    const box = document.getElementById("drivers");
    if (!summary.drivers.length) {
      box.append(el("p", { class: "note", id: "no-drivers" }, "No input varies in this campaign."));
      return;
    }
    // one key for every panel
    const key = document.getElementById("drivers-key");
    const present = [...new Set(runs.outcome.slice(0, runs.shown))].sort((a, b) => a - b);
    for (const o of present) {
      key.append(el("span", { class: "swatch", style: `background:${OUTCOME_COLOURS[o]}` }), data.outcome_names[o], "  ");
    }
    key.append(el("span", { class: "line share" }), "share landed in each tenth of the input's range (right axis)  ");
    if (limit !== null) key.append(el("span", { class: "line limit" }), `the legs' limit, ${limit} m/s`);
    const speeds = vspeed.filter((v) => v !== null).sort((a, b) => a - b);
    const top = speeds.length ? speeds[Math.floor(0.99 * (speeds.length - 1))] : 1;
    const yMax = Math.max(top, limit !== null ? 1.25 * limit : 0, 1) * 1.05;
    const corr = (c) => (c === null ? "-" : c.toFixed(2));
    for (const d of summary.drivers) {
      const q = data.inputs.findIndex((i) => i.name === d.quantity);
      const unit = data.inputs[q].unit;
      const order = [...Array(runs.shown).keys()].sort((a, b) => runs.inputs[q][a] - runs.inputs[q][b]);
      const x = order.map((i) => runs.inputs[q][i]);
      const speedOf = (i) => Math.min(vspeed[i] === null ? 0 : vspeed[i], yMax);
      // one series of dots an outcome present, the others null at that x
      const dotSeries = present.map((o) => order.map((i) => (runs.outcome[i] !== o ? null : speedOf(i))));
      // the share landed of the decile each run falls in
      const share = x.map((v) => {
        let k = d.decile_edges.findIndex((edge, j) => j > 0 && v <= edge) - 1;
        if (k < 0) k = 9;
        return d.landed_by_decile[Math.min(9, k)];
      });
      const id = "input-" + d.quantity;
      // where no run landed, or all did, landing correlates with nothing: say so rather than show a dash
      const landing = d.rank_correlation_with_landing === null
        ? (summary.landed === 0 ? "no run landed" : "every run landed")
        : `with landing ${corr(d.rank_correlation_with_landing)}`;
      const f = figureBox(id, `${d.quantity}${unit ? " (" + unit + ")" : ""}`, box);
      f.className = "driver";
      f.append(el("p", { class: "note" }, `rank correlation: ${landing}; with the touchdown speed ${corr(d.rank_correlation_with_touchdown_speed)}`));
      const plot = new uPlot({
        width: Math.max(300, f.clientWidth - 20), height: SMALL_HEIGHT,
        // a margin all round, so that the dots at the ends and at 0 are drawn whole and can be pointed at
        scales: { x: { time: false, range: (u, min, max) => [min - 0.03 * (max - min || 1), max + 0.03 * (max - min || 1)] },
                  y: { range: [-0.04 * yMax, yMax] }, share: { range: [-0.04, 1] } },
        axes: [{ label: d.quantity + (unit ? ` (${unit})` : "") }, { label: "touchdown (m/s)", size: 50 },
               { scale: "share", side: 1, label: "share landed", grid: { show: false }, size: 45 }],
        legend: { show: false },
        series: [{},
                 ...present.map((o) => ({ label: data.outcome_names[o], stroke: OUTCOME_COLOURS[o], fill: OUTCOME_COLOURS[o],
                                          paths: dots(2.5), points: { show: false } })),
                 { label: "landed in its decile", scale: "share", stroke: "#2ca02c", width: 1.5, points: { show: false } }],
        plugins: limit !== null ? [limitLine("y", limit, `legs ${limit} m/s`)] : [],
      }, [x, ...dotSeries, share], f);
      drawn(id, plot, f, order.map((i) => ({ run: i, x: runs.inputs[q][i], y: speedOf(i) })), x.length);
    }
  }

  // ---- the grid as a heat map: rows the first quantity, columns the second ----
  function grid() {
    if (!summary.grid) return;
    document.getElementById("grid-section").hidden = false;
    const g = summary.grid, axes = g.axes;
    const value = (a, k) => (a.count === 1 ? a.from : a.from + ((a.to - a.from) * k) / (a.count - 1));
    const cols = axes.length > 1 ? axes[1].count : 1;
    const inner = axes.slice(2).reduce((n, a) => n * a.count, 1);
    document.getElementById("grid-note").textContent =
      `Share of runs landed in each cell (${g.runs_per_cell} run(s) a cell), green all, red none; ` +
      `${axes[0].quantity} down` + (axes.length > 1 ? `, ${axes[1].quantity} across` : "") +
      (inner > 1 ? `; further quantities are pooled` : "") + ". A cell where runs failed names its most frequent failure; " +
      "where that is a hard touchdown, the cell shows its touchdown speed in m/s instead" +
      (limit !== null ? ` (the legs take ${limit} m/s)` : "") + ".";
    const table = document.getElementById("grid");
    const head = el("tr");
    head.append(el("th", {}, axes[0].quantity + (axes.length > 1 ? " \\ " + axes[1].quantity : "")));
    for (let c = 0; c < cols; c++) head.append(el("th", {}, axes.length > 1 ? String(+value(axes[1], c).toPrecision(4)) : ""));
    table.append(head);
    for (let r = 0; r < axes[0].count; r++) {
      const tr = el("tr");
      tr.append(el("th", {}, String(+value(axes[0], r).toPrecision(4))));
      for (let c = 0; c < cols; c++) {
        let n = 0, landed = 0;
        const outcomes = {};
        for (let k = 0; k < inner; k++) {
          const cell = g.cells[(r * cols + c) * inner + k];
          n += cell.runs; landed += cell.landed;
          outcomes[cell.outcome] = (outcomes[cell.outcome] || 0) + 1;
        }
        const rate = n ? landed / n : 0;
        const worst = Object.entries(outcomes)
          .sort((a, b) => (a[0] === "landed") - (b[0] === "landed") || b[1] - a[1])[0][0];
        // a cell of hard touchdowns says how hard (the median of its runs, m/s)
        const speed = inner === 1 ? g.cells[r * cols + c].touchdown_vspeed_median : null;
        const label = rate === 1 ? "" : worst === "crash_hard_touchdown" && speed !== null ? speed.toFixed(1) : SHORT[worst];
        const td = el("td", { title: `${landed}/${n} landed; ${worst}` + (speed !== null ? `; touchdown ${speed.toFixed(2)} m/s` : ""),
                              class: "cell" }, label);
        td.style.background = `hsl(${Math.round(120 * rate)}, 70%, 60%)`;
        tr.append(td);
      }
      table.append(tr);
    }
  }

  scatter();
  histogram();
  drivers();
  grid();
  document.getElementById("summary").textContent = data.text;
  window.quarnCampaign = {
    charts: charts.map((c) => c.id),
    // where a run's dot is drawn on a chart, in the page's coordinates (null: not drawn there)
    pointOf(id, index) {
      const c = charts.find((x) => x.id === id);
      const p = c && c.points.find((q) => runs.index[q.run] === index);
      if (!p) return null;
      const r = c.plot.over.getBoundingClientRect();
      return { x: r.left + c.plot.valToPos(p.x, "x"), y: r.top + c.plot.valToPos(p.y, "y") };
    },
    select: (index) => selectRun(runs.index.indexOf(index)),
    // km (or the chart's unit) per pixel along x and y
    kmPerPixel(id) {
      const c = charts.find((x) => x.id === id);
      if (!c) return null;
      const { x, y } = c.plot.scales, { width, height } = c.plot.bbox;
      return [(x.max - x.min) / width, (y.max - y.min) / height];
    },
  };
})();
