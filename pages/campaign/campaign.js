// Draws the campaign page from its data block: the success headline and outcomes, the landing
// scatter with its 99 % ellipse, the touchdown-speed histogram, each input against the outcome,
// the grid as a heat map and the printed summary. Needs only the chart library inlined before
// it; nothing is fetched.
"use strict";

(function () {
  const CHART_WIDTH = 560, CHART_HEIGHT = 320, SMALL_WIDTH = 420, SMALL_HEIGHT = 240;
  const LANDED = 0; // the first outcome
  const OUTCOME_COLOURS = ["#2ca02c", "#7f7f7f", "#9467bd", "#8c564b", "#aec7e8", "#e377c2", "#d62728", "#ff7f0e",
                           "#bcbd22", "#17becf", "#000000"];
  const HISTOGRAM_BINS = 30;
  // what a grid cell says of its most frequent failure
  const SHORT = { capsule_breakup: "break-up", no_parachute: "no chute", heatshield_kept: "shield", lander_deleted: "deleted",
                  lander_not_released: "kept", crash_hard_touchdown: "hard", crash_tipped: "tipped", crash_tank_empty: "dry",
                  still_flying: "flying", fault: "fault", landed: "" };

  const data = JSON.parse(document.getElementById("quarn-data").textContent);
  const summary = data.summary;
  const runs = data.runs;
  const charts = []; // every chart drawn: {id, plot, figure}

  const el = (tag, attrs, text) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const pct = (p) => (100 * p).toFixed(1) + " %";

  // ---- the headline and the outcomes ----
  const spec = summary.campaign;
  document.getElementById("facts").textContent =
    `${summary.runs} runs, seed ${spec.seed}, dispersions ${spec.dispersions}` + (spec.grid ? `, grid ${spec.grid}` : "") +
    (runs.shown < summary.runs ? ` (the charts show the first ${runs.shown} runs)` : "");
  document.getElementById("headline").textContent =
    `Goal met (${spec.goal}) in ${summary.landed} of ${summary.runs} runs: ${pct(summary.success.probability)} ` +
    `(95 % Wilson interval ${pct(summary.success.wilson95_low)} to ${pct(summary.success.wilson95_high)})`;
  const body = document.querySelector("#outcomes tbody");
  data.outcome_names.forEach((name, i) => {
    const n = summary.outcomes[name];
    if (!n) return;
    const tr = el("tr");
    const td = el("td");
    td.append(el("span", { class: "swatch", style: `background:${OUTCOME_COLOURS[i]}` }), name);
    tr.append(td, el("td", {}, String(n)), el("td", {}, pct(n / summary.runs)), el("td", {}, meaningOf(name)));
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
  function meaningOf(name) {
    const line = data.text.split("\n").find((l) => l.trim().startsWith(name + " "));
    return line ? line.replace(/^\s*\S+\s+\d+\s+[\d.]+ %\s+/, "") : "";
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

  function figure(id, title, parent) {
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
  function drawn(id, plot, f, points) {
    f.dataset.points = String(points);
    charts.push({ id, plot, figure: f });
  }

  // ---- landing scatter with the 99 % ellipse (landed runs), km from the nominal site ----
  function scatter() {
    const byOutcome = data.outcome_names.map(() => ({ x: [], y: [] }));
    for (let i = 0; i < runs.shown; i++) {
      if (runs.downrange[i] === null) continue;
      byOutcome[runs.outcome[i]].x.push(runs.crossrange[i] / 1000);
      byOutcome[runs.outcome[i]].y.push(runs.downrange[i] / 1000);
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
    const f = figure("landing", "Where the lander came down: downrange against crossrange from the nominal site (km), with the 99 % ellipse of the landed runs");
    const sets = [null];
    const series = [{}];
    for (const { s, i } of present) {
      sets.push([s.x, s.y]);
      series.push({ label: data.outcome_names[i], stroke: OUTCOME_COLOURS[i], fill: OUTCOME_COLOURS[i],
                    facets: [{ scale: "x", auto: true }, { scale: "y", auto: true }], paths: dots(3) });
    }
    if (ring.x.length) {
      sets.push([ring.x, ring.y]);
      series.push({ label: "99 % ellipse", stroke: "#000", width: 1.5,
                    facets: [{ scale: "x", auto: true }, { scale: "y", auto: true }] });
    }
    const plot = new uPlot({
      mode: 2, width: CHART_WIDTH, height: CHART_HEIGHT,
      scales: { x: { time: false } },
      axes: [{ label: "crossrange (km)" }, { label: "downrange (km)" }],
      series,
    }, sets, f);
    drawn("landing", plot, f, present.reduce((n, o) => n + o.s.x.length, 0));
  }

  // ---- touchdown vertical speed, against the legs' limit ----
  function histogram() {
    const v = runs.touchdown_vspeed.filter((x) => x !== null);
    if (!v.length) return absent("touchdown", "Touchdown speed: no lander touched down.");
    // the bins span up to three times the median (and past the limit); the last holds every
    // faster touchdown too, so that a few crashes do not squeeze the rest into one bar
    const sorted = [...v].sort((a, b) => a - b);
    const lo = 0, median = sorted[Math.floor(sorted.length / 2)];
    let hi = Math.min(sorted[sorted.length - 1], Math.max(3 * median, 1));
    if (limit !== null) hi = Math.max(hi, 1.25 * limit);
    const width = (hi - lo) / HISTOGRAM_BINS;
    const x = [], y = [];
    for (let k = 0; k < HISTOGRAM_BINS; k++) { x.push(lo + (k + 0.5) * width); y.push(0); }
    for (const s of v) y[Math.max(0, Math.min(HISTOGRAM_BINS - 1, Math.floor((s - lo) / width)))]++;
    const faster = v.filter((s) => s > hi).length;
    const f = figure("touchdown", "Lander touchdown speed, downward (m/s): runs in each bin" +
      (limit !== null ? `; the dashed line is the most its legs take (${limit} m/s): faster is a crash (so is a ` +
        "slower touchdown where a tilted lander's foot or body meets the ground faster: impact_speed in runs.csv)" : "") +
      (faster ? ` (the last bin also holds ${faster} faster, up to ${sorted[sorted.length - 1].toFixed(1)} m/s)` : ""));
    const plot = new uPlot({
      width: CHART_WIDTH, height: CHART_HEIGHT, scales: { x: { time: false, range: [lo, hi] } },
      axes: [{ label: "touchdown speed (m/s)" }, { label: "runs" }],
      series: [{}, { label: "runs", stroke: "#1f77b4", fill: "#1f77b488", paths: uPlot.paths.bars({ size: [0.9, 60] }) }],
      plugins: limit !== null ? [limitLine("x", limit, `legs' limit ${limit} m/s`)] : [],
    }, [x, y], f);
    drawn("touchdown", plot, f, v.length);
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
    const speeds = runs.touchdown_vspeed.filter((v) => v !== null).sort((a, b) => a - b);
    const top = speeds.length ? speeds[Math.floor(0.99 * (speeds.length - 1))] : 1;
    const yMax = Math.max(top, limit !== null ? 1.25 * limit : 0, 1) * 1.05;
    const corr = (c) => (c === null ? "-" : c.toFixed(2));
    for (const d of summary.drivers) {
      const q = data.inputs.findIndex((i) => i.name === d.quantity);
      const unit = data.inputs[q].unit;
      const order = [...Array(runs.shown).keys()].sort((a, b) => runs.inputs[q][a] - runs.inputs[q][b]);
      const x = order.map((i) => runs.inputs[q][i]);
      // one series of dots an outcome present, the others null at that x
      const present = [...new Set(order.map((i) => runs.outcome[i]))].sort((a, b) => a - b);
      const dotSeries = present.map((o) => order.map((i) => (runs.outcome[i] !== o ? null
        : Math.min(runs.touchdown_vspeed[i] === null ? 0 : runs.touchdown_vspeed[i], yMax))));
      // the share landed of the decile each run falls in
      const share = x.map((v) => {
        let k = d.decile_edges.findIndex((edge, j) => j > 0 && v <= edge) - 1;
        if (k < 0) k = 9;
        return d.landed_by_decile[Math.min(9, k)];
      });
      const id = "input-" + d.quantity;
      // where no run landed, or all did, landing correlates with nothing: say so rather than show a dash
      const landing = d.rank_correlation_with_landing === null
        ? (summary.landed === 0 ? "no run landed" : "every run landed") + "; rank correlation"
        : `rank correlation with landing ${corr(d.rank_correlation_with_landing)},`;
      const f = figure(id, `${d.quantity}${unit ? " (" + unit + ")" : ""}: ${landing} ` +
        `with the touchdown speed ${corr(d.rank_correlation_with_touchdown_speed)}`, box);
      f.className = "driver";
      const plot = new uPlot({
        width: SMALL_WIDTH, height: SMALL_HEIGHT,
        scales: { x: { time: false }, y: { range: [0, yMax] }, share: { range: [0, 1] } },
        axes: [{ label: d.quantity }, { label: "touchdown speed (m/s)" },
               { scale: "share", side: 1, label: "share landed", grid: { show: false } }],
        series: [{},
                 ...present.map((o) => ({ label: data.outcome_names[o], stroke: OUTCOME_COLOURS[o], fill: OUTCOME_COLOURS[o],
                                          paths: dots(2.5), points: { show: false } })),
                 { label: "landed in its decile", scale: "share", stroke: "#2ca02c", width: 1.5, points: { show: false } }],
        plugins: limit !== null ? [limitLine("y", limit, `legs ${limit} m/s`)] : [],
      }, [x, ...dotSeries, share], f);
      drawn(id, plot, f, x.length);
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
  window.quarnCampaign = { charts: charts.map((c) => c.id) };
})();
