// The flight report in a real browser: runs quarn into a fresh folder, opens its report.html
// from disk in headless Chromium with the network shut, and checks that the page raises no
// error and requests nothing, that every chart it promises is drawn with data (the Mach and
// altitude-airspeed charts with telemetry.csv's values; a carried vessel's lines only once it flies
// on its own), that the moments are named in words, that the list of raw events holds every event
// of events.jsonl, and that the header (and the summary's first line) says the run's outcome as
// its last outcome event does.
//
//   node report_test.mjs --quarn EXE [--charts a,b] [--skipped c,d] [--hud V,W] [--summary]
//                        [--moments "a,b"] [--telemetry V] [--stop SIGNAL] [--screenshot PNG]
//                        -- QUARN_ARGS...
//
// --charts: charts that must be drawn; --skipped: charts that must say why they are absent;
// --hud: vessels whose head-up display must be shown (and the display at the end must be the
// one hud.txt lists); --summary: the flight summary must be shown; --moments: moments the page
// must name; --telemetry: the vessel whose Mach and altitude-airspeed lines are checked against
// telemetry.csv; --stop: the run is sent this signal once it is under way, and must end with
// 128 + its number, its page written and its header saying it was stopped. The arguments after
// -- go to quarn, with --out set to the fresh folder.
import { spawn } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { constants } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { check, parseArgs, runPageTest, withOfflinePage } from "./page_harness.mjs";

// Starts quarn, waits until its first events are written, sends the signal, and checks that it
// ended as a stopped run does.
async function runAndStop(opts, dir) {
  const child = spawn(opts.quarn, [...opts.quarnArgs, "--out", dir], { stdio: ["ignore", "ignore", "inherit"] });
  const ended = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const part = join(dir, "events.jsonl.part");
  for (let i = 0; i < 600 && !(existsSync(part) && statSync(part).size > 0); i++) await new Promise((r) => setTimeout(r, 100));
  child.kill(opts.stop);
  const { code, signal } = await ended;
  check(code === 128 + constants.signals[opts.stop], `stopped by ${opts.stop}, quarn ended with ${code ?? signal}`);
}

// telemetry.csv's rows of one vessel, as objects of numbers
function telemetryOf(dir, vessel) {
  const [head, ...rows] = readFileSync(join(dir, "telemetry.csv"), "utf8").split("\n").filter(Boolean);
  const names = head.split(",");
  return rows.map((r) => r.split(",")).filter((f) => f[1] === vessel)
    .map((f) => Object.fromEntries(names.map((n, i) => [n, i === 1 ? f[i] : Number(f[i])])));
}

// The Mach chart carries each vessel's Mach number as telemetry.csv has it, and the
// altitude-airspeed chart its altitude against its airspeed.
async function checkAgainstTelemetry(page, dir, vessel) {
  const rows = telemetryOf(dir, vessel);
  const chart = (id) => page.evaluate(([c, v]) => {
    const r = window.quarnReport;
    const at = r.labels(c).indexOf(v);
    return at < 0 ? null : { data: r.series(c), at };
  }, [id, vessel]);
  const mach = await chart("mach");
  check(mach !== null, `the Mach chart has no line of ${vessel}`);
  if (mach) {
    const [times, ...lines] = mach.data;
    const peak = Math.max(...rows.map((r) => r.mach));
    const drawn = Math.max(...lines[mach.at - 1].filter((v) => v != null));
    check(Math.abs(drawn - peak) <= 0.002, `${vessel}'s peak Mach: chart ${drawn}, telemetry ${peak}`);
    for (const t of [150, 250, 350]) {
      const i = times.findIndex((x) => Math.abs(x - t) < 1e-6), row = rows.find((r) => Math.abs(r.t - t) < 1e-6);
      if (i >= 0 && row && lines[mach.at - 1][i] != null)
        check(Math.abs(lines[mach.at - 1][i] - row.mach) <= 0.001, `${vessel}'s Mach at ${t} s: chart ${lines[mach.at - 1][i]}, telemetry ${row.mach}`);
    }
  }
  const entry = await chart("altitude-velocity");
  check(entry !== null, `the altitude-airspeed chart has no line of ${vessel}`);
  if (entry) {
    const [speeds, alts] = entry.data[entry.at];
    // where the airspeed changes enough to find a point by it
    for (const t of [250, 300, 350, 420]) {
      const row = rows.find((r) => Math.abs(r.t - t) < 1e-6);
      if (!row) continue;
      let best = 0;
      speeds.forEach((s, i) => { if (Math.abs(s - row.airspeed) < Math.abs(speeds[best] - row.airspeed)) best = i; });
      check(Math.abs(alts[best] * 1000 - row.alt) <= 0.01 * row.alt + 50,
        `${vessel} at ${row.airspeed} m/s: chart ${alts[best] * 1000} m up, telemetry ${row.alt} m (t = ${t} s)`);
    }
  }
}

async function checkPage(dir, opts) {
  const events = readFileSync(join(dir, "events.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const hudLines = readFileSync(join(dir, "hud.txt"), "utf8").split("\n").filter(Boolean);
  const url = pathToFileURL(join(dir, "report.html")).href;

  await withOfflinePage(url, { viewport: { width: 1280, height: 900 } }, async (page, checkRequests) => {
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.quarnReport !== undefined, null, { timeout: 30000 });
    checkRequests();

    // charts: drawn ones hold data and ink on their canvas; absent ones say why
    const figures = await page.$$eval("figure[data-chart]", (figs) =>
      figs.map((f) => {
        const canvas = f.querySelector("canvas");
        let inked = 0;
        if (canvas) {
          const px = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
          for (let i = 3; i < px.length; i += 4) if (px[i] !== 0) inked++;
        }
        return {
          id: f.dataset.chart, skipped: f.classList.contains("skipped"), points: Number(f.dataset.points || 0),
          canvas: !!canvas, inked, note: f.querySelector(".note")?.textContent || "",
        };
      }));
    for (const id of opts.charts) {
      const f = figures.find((x) => x.id === id);
      if (!f) { check(false, `chart ${id} missing`); continue; }
      check(!f.skipped && f.canvas, `chart ${id} has no canvas`);
      check(f.points > 0, `chart ${id} has no data`);
      check(f.inked > 1000, `chart ${id} draws nothing (${f.inked} pixels)`);
    }
    for (const id of opts.skipped) {
      const f = figures.find((x) => x.id === id);
      check(f && f.skipped && f.note.length > 0, `chart ${id} should be absent with a note`);
    }
    for (const f of figures)
      check(opts.charts.includes(f.id) || opts.skipped.includes(f.id), `unexpected chart ${f.id}`);

    if (opts.telemetry) await checkAgainstTelemetry(page, dir, opts.telemetry);

    // a vessel's altitude is drawn only while it flies on its own, not while another carries it
    for (const a of events.filter((e) => e.event === "attached")) {
      const off = events.find((e) => e.event === "detached" && e.vessel === a.vessel && e.t > a.t);
      const drawn = await page.evaluate(([v, from, to]) => {
        const r = window.quarnReport, at = r.labels("altitude").indexOf(v), [times, ...lines] = r.series("altitude");
        return at < 0 ? [] : times.filter((t, i) => lines[at - 1][i] != null && t >= from && t < to);
      }, [a.vessel, a.t, off ? off.t : Infinity]);
      check(drawn.length === 0, `${a.vessel}'s altitude is drawn while carried by ${a.parent}, at ${drawn.slice(0, 3)} s`);
    }

    // the header says how the run ended
    const ending = await page.$eval("#ending", (e) => e.textContent);
    if (opts.stop) check(ending.startsWith(`Stopped by ${opts.stop}`), `a stopped run's header: ${ending}`);
    else check(ending.startsWith("Flown to t = "), `the header: ${ending}`);

    // the moments in words, with a crash's speed against its limit
    const moments = await page.$$eval("#moments tbody tr[data-t]", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
    for (const name of opts.moments)
      check(moments.some((m) => m[1] === name), `moment "${name}" not named: ${moments.map((m) => m[1])}`);
    for (const m of moments.filter((m) => m[1].endsWith(" crashed") || m[1].startsWith("impact")))
      check(/met the ground at [\d.]+ m\/s (down|across).*limit [\d.]+|tipped/.test(m[5]), `a crash without its limit: ${m}`);

    // every event, one click away: all but configuration changes, in order; those appear when asked for
    await page.click("#raw-events summary");
    const listed = () => page.$$eval("#timeline tbody tr[data-event]", (rows) => rows
      .filter((r) => getComputedStyle(r).display !== "none")
      .map((r) => ({ t: Number(r.dataset.t), event: r.dataset.event, vessel: r.dataset.vessel })));
    const same = (a, b) => a.length === b.length && a.every((x, i) => Math.abs(x.t - b[i].t) < 1e-9 && x.event === b[i].event && x.vessel === b[i].vessel);
    const shown = await listed();
    const wanted = events.filter((e) => e.event !== "config");
    check(wanted.length > 0, "the run has no events to list");
    check(same(shown, wanted), `timeline lists ${shown.length} events, events.jsonl has ${wanted.length} besides configuration changes`);
    await page.check("#show-config");
    check(same(await listed(), events), "with configuration changes shown, the timeline differs from events.jsonl");
    await page.uncheck("#show-config");

    // head-up displays: one text per draw, where and in the colour drawn; the display at the
    // end is the one hud.txt lists
    const huds = await page.$$eval("#hud svg", (svgs) => svgs.map((svg) => ({
      vessel: svg.dataset.vessel,
      texts: [...svg.querySelectorAll("text")].map((t) =>
        `${t.getAttribute("x")} ${t.getAttribute("y")} 0x${t.getAttribute("fill").slice(1).toUpperCase()} ${t.textContent}`),
    })));
    for (const v of opts.hud)
      check(huds.some((h) => h.vessel === v && h.texts.length > 0), `no head-up display of ${v}`);
    if (hudLines.length > 0)
      check(huds.some((h) => JSON.stringify(h.texts) === JSON.stringify(hudLines)), `no head-up display as hud.txt lists it: ${JSON.stringify(huds)}`);

    // the header says the run's outcome as its last outcome event does
    const told = events.filter((e) => e.event === "outcome");
    const outcome = await page.$eval("#outcome", (e) => e.textContent);
    check(told.length > 0 && outcome === told[told.length - 1].text, `the header's outcome: ${outcome}`);

    if (opts.summary) {
      const summary = await page.$eval("#summary-section", (s) => (s.hidden ? "" : s.querySelector("pre").textContent));
      check(summary.includes("Flight summary"), "the flight summary is not shown");
      check(summary.split("\n")[1].trim() === outcome, "the flight summary does not open with the outcome");
    }

    if (opts.screenshot) await page.screenshot({ path: opts.screenshot, fullPage: true });
  });
}

const opts = { charts: [], skipped: [], hud: [], summary: false, moments: [], telemetry: null, stop: null, screenshot: null };
parseArgs(process.argv.slice(2), opts, (a, next) => {
  if (a === "--charts") opts.charts = next().split(",").filter(Boolean);
  else if (a === "--skipped") opts.skipped = next().split(",").filter(Boolean);
  else if (a === "--hud") opts.hud = next().split(",").filter(Boolean);
  else if (a === "--summary") opts.summary = true;
  else if (a === "--moments") opts.moments = next().split(",").filter(Boolean);
  else if (a === "--telemetry") opts.telemetry = next();
  else if (a === "--stop") opts.stop = next();
  else if (a === "--screenshot") opts.screenshot = next();
  else return false;
  return true;
});
await runPageTest("report", opts, (dir) => checkPage(dir, opts), opts.stop ? (dir) => runAndStop(opts, dir) : undefined);
