// The 3-D replay in a real browser: runs quarn into a fresh folder, opens its replay.html from
// disk in headless Chromium (software WebGL) with the network shut, and checks that the page
// raises no error and requests nothing, that it draws, and what its drawing must show.
//
//   node replay_test.mjs --quarn EXE [--moments NAME,...] [--moves VESSEL] [--cells VESSEL] [--scene]
//                        [--daylight] [--fps MIN] [--date MJD] [--screenshots DIR] -- QUARN_ARGS...
//
// --moments: moments whose pictures must all differ from one another: a time (s), `release`
// (the first detachment or creation by another vessel), `chute` (the first time a parachute
// mesh is shown) or `touchdown:VESSEL`. --moves: that vessel's drawn parts at the end are not
// where they were at the start. --cells: that vessel's solar cells, as drawn, face the Sun at
// the end. --scene: the mission as drawn: the lander inside the capsule until its release,
// every vessel resting on its base touching the ground, legs only on the lander, labels apart.
// --daylight: a landing by day: the sky near the ground is not black, the lander casts a
// shadow on the ground near touchdown. --fps: at least MIN frames/s playing the lander's last
// seconds at 1280x800. --date: the scenario (the argument after `run`) flown at another date.
// Scrubbing and switching the camera must always change the picture.
import { readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { execFileSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import { check, parseArgs, runPageTest, withOfflinePage } from "./page_harness.mjs";

const GROUND = 0.05;  // m: how far a resting vessel's lowest drawn point may be from the ground

// The moment a name stands for, from the run's events, and the vessel it is about.
function moment(asked, events) {
  const [name, vessel] = asked.split(":");
  let e;
  if (name === "release") e = events.find((x) => x.event === "detached" || (x.event === "created" && x.by));
  else if (name === "chute") e = events.find((x) => x.event === "config" && x.op === "SetMeshVisibilityMode" && x.vessel.includes("Capsule") && / 1$/.test(x.args));
  else if (name === "touchdown") e = events.find((x) => x.event === "touchdown" && x.vessel === vessel);
  else return { t: Number(name), vessel: "" };
  if (!e) throw new Error(`the run has no ${asked} moment`);
  // a little after, so that what it starts has begun
  return { t: e.t + (name === "chute" ? 2 : 0.5), vessel: e.vessel };
}

// The canvas, small and grey, as numbers.
async function picture(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate(() => {
    const px = window.quarnReplay.image(160, 100).getContext("2d").getImageData(0, 0, 160, 100).data;
    const grey = [];
    for (let i = 0; i < px.length; i += 4) grey.push((px[i] + px[i + 1] + px[i + 2]) / 3);
    return grey;
  });
}
// Share of pixels that changed visibly.
function difference(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (Math.abs(a[i] - b[i]) > 12) n++;
  return n / a.length;
}
function drawn(p) {
  const mean = p.reduce((s, x) => s + x, 0) / p.length;
  return p.reduce((s, x) => s + (x - mean) ** 2, 0) / p.length > 20;
}
const inside = (a, b) => [0, 1, 2].every((k) => a.min[k] >= b.min[k] && a.max[k] <= b.max[k]);

// The mission as drawn, from the page's own answers and its scene.
async function checkScene(page, events) {
  // the lander wholly inside the capsule from its creation to its release: its drawn box inside
  // the capsule's in the planet's frame; and, while the heat shield closes the capsule, in the
  // capsule's own frame, where the boxes are tight (once the shield is off, the lander's pads
  // stand 0.11 m out of the open backshell: its set-up puts them there, data/models/README.md)
  const made = events.find((e) => e.event === "attached" && e.vessel === "Velquin");
  const freed = events.find((e) => e.event === "detached" && e.vessel === "Velquin");
  const shed = events.find((e) => e.event === "created" && e.vessel === "KTX_Heatshield");
  if (!made || !freed) throw new Error("the run has no lander carried and released");
  for (let t = made.t + 0.5; t < freed.t; t += (freed.t - made.t) / 12) {
    const closed = !shed || t < shed.t;
    const boxes = await page.evaluate(([t, closed]) => {
      const q = window.quarnReplay;
      q.setTime(t);
      const out = [[q.bounds("Velquin"), q.bounds("KTX_Capsule"), "the planet's frame"]];
      if (closed) out.push([q.bounds("Velquin", "KTX_Capsule"), q.bounds("KTX_Capsule", "KTX_Capsule"), "the capsule's frame"]);
      return out;
    }, [t, closed]);
    for (const [lander, capsule, frame] of boxes) {
      check(lander && capsule && inside(lander, capsule),
        `at t ${t.toFixed(1)} s, in ${frame}, the lander's drawn box ${JSON.stringify(lander)} is not inside the capsule's ${JSON.stringify(capsule)}`);
    }
  }
  // at the end, every vessel resting on its base (its touchdown points on the ground) touches
  // the ground with its lowest drawn point
  const rest = await page.evaluate((ground) => {
    const q = window.quarnReplay;
    q.setTime(q.source.end);
    const f = q.source.frameAt(q.source.end), R = q.data.planet.radius;
    return f.vessels.map((s) => {
      const g = q.data.vessels[s.vessel];
      const turn = new THREE.Quaternion(...s.q), at = new THREE.Vector3(...s.pos);
      const feet = g.touchdown.slice(0, 3).map((p) => new THREE.Vector3(...p).applyQuaternion(turn).add(at).length() - R);
      return { name: g.name, onBase: feet.length === 3 && feet.every((h) => Math.abs(h) < ground), clearance: q.clearance(g.name), feet };
    });
  }, GROUND);
  const onBase = rest.filter((r) => r.onBase);
  check(onBase.length >= 3, `fewer than three vessels rest on their bases at the end: ${JSON.stringify(rest)}`);
  for (const r of onBase) {
    check(Math.abs(r.clearance) <= GROUND, `${r.name} rests on its base but its lowest drawn point is ${r.clearance.toFixed(3)} m from the ground`);
  }
  // legs where the model has them: the lander, not the capsule nor the heat shield
  const roles = await page.evaluate(() => Object.fromEntries(window.quarnReplay.data.vessels.map((g) => [g.name, window.quarnReplay.roles(g.name)])));
  check((roles.Velquin || []).includes("leg"), `the lander is drawn without legs: ${JSON.stringify(roles)}`);
  for (const v of ["KTX_Capsule", "KTX_Heatshield"]) check(!(roles[v] || []).includes("leg"), `${v} is drawn with legs`);
  // at the busiest moment (both touchdowns and the landing site in view) no label covers another
  const last = events.filter((e) => e.event === "touchdown").pop();
  const shown = await page.evaluate((t) => {
    const q = window.quarnReplay;
    q.setCamera("orbit", "Velquin");
    q.setView(0.8, 0.5, 6);
    q.setTime(t);
    return q.labels();
  }, last.t + 1);
  check(shown.length >= 3, `too few labels shown at the last touchdown: ${JSON.stringify(shown)}`);
  for (let i = 0; i < shown.length; i++)
    for (let k = i + 1; k < shown.length; k++) {
      const a = shown[i], b = shown[k];
      check(!(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h), `labels "${a.text}" and "${b.text}" overlap`);
    }
}

// A landing by day: the sky near the ground and the lander's shadow, as drawn.
async function checkDaylight(page, events) {
  const touchdown = events.find((e) => e.event === "touchdown" && e.vessel === "Velquin");
  // the sky just over the horizon, seen from the landing site: lit, and the dust's colour
  const sky = await page.evaluate((t) => {
    const q = window.quarnReplay;
    q.setCamera("site", "Velquin");
    q.setTime(t);
    return q.skyNear();
  }, touchdown.t + 2);
  check(sky && sky.mean > 60 && sky.rgb[0] > sky.rgb[2], `the sky near the ground is not a lit, dusty sky: ${JSON.stringify(sky)}`);
  // a second before touchdown, seen from above: the ground where the lander's shadow falls is
  // darker than the ground beside it, and the scene casts it
  const shadow = await page.evaluate((t) => {
    const q = window.quarnReplay;
    q.setCamera("orbit", "Velquin");
    q.setView(0.3, 1.2, 1.5);
    q.setTime(t);
    return q.shadowOf("Velquin");
  }, touchdown.t - 1);
  check(shadow && shadow.cast, `the lander casts no shadow: ${JSON.stringify(shadow)}`);
  check(shadow && shadow.under < 0.8 * shadow.beside, `the ground under the lander is not in shadow: ${JSON.stringify(shadow)}`);
}

async function checkPage(dir, opts) {
  const events = readFileSync(join(dir, "events.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const report = readFileSync(join(dir, "report.html"), "utf8");
  check(report.includes('href="replay.html"'), "report.html does not link to replay.html");
  const url = pathToFileURL(join(dir, "replay.html")).href;

  await withOfflinePage(url, { viewport: { width: 1280, height: 800 }, webgl: true }, async (page, checkRequests) => {
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.quarnReplay && window.quarnReplay.ready, null, { timeout: 60000 });
    checkRequests();
    const shot = async (name) => {
      if (opts.screenshots) await page.screenshot({ path: join(opts.screenshots, `${name}.png`) });
    };
    const at = async (t, mode, vessel) => {
      await page.evaluate(([t, mode, vessel]) => {
        const r = window.quarnReplay;
        r.setCamera(mode, vessel || undefined);
        r.setTime(t);
      }, [t, mode, vessel]);
      return picture(page);
    };
    const span = await page.evaluate(() => [window.quarnReplay.source.start, window.quarnReplay.source.end]);

    // the pictures of the named moments, each from the chase camera behind the vessel concerned
    const pictures = [];
    for (const m of opts.moments) {
      const { t, vessel } = moment(m, events);
      const p = await at(t, "chase", vessel);
      check(drawn(p), `nothing drawn at ${m} (t ${t})`);
      pictures.push({ m, p });
      await shot(m.replace(":", "-"));
    }
    for (let i = 0; i < pictures.length; i++)
      for (let k = i + 1; k < pictures.length; k++) {
        const d = difference(pictures[i].p, pictures[k].p);
        check(d > 0.02, `the pictures at ${pictures[i].m} and ${pictures[k].m} hardly differ (${(d * 100).toFixed(1)} %)`);
      }

    // scrubbing, then switching the camera, change the picture
    const mid = (span[0] + span[1]) / 2;
    const a = await at(mid, "orbit");
    check(drawn(a), "nothing drawn mid-run");
    await page.locator("#scrub").fill(String(span[0] + 0.8 * (span[1] - span[0])));
    await page.locator("#scrub").dispatchEvent("input");
    const b = await picture(page);
    check(Math.abs((await page.evaluate(() => window.quarnReplay.time())) - (span[0] + 0.8 * (span[1] - span[0]))) < 1e-6,
      "the scrubber does not set the time");
    await page.selectOption("#camera", "chase");
    const c = await picture(page);
    check(difference(a, b) > 0.01 || difference(a, c) > 0.01, "scrubbing does not change the picture");
    check(difference(b, c) > 0.01, "switching the camera does not change the picture");

    if (opts.moves) {
      const box = (t) => page.evaluate(([t, v]) => { window.quarnReplay.setTime(t); return window.quarnReplay.bounds(v); }, [t, opts.moves]);
      const start = await box(span[0]), end = await box(span[1]);
      const shift = Math.max(...[0, 1, 2].map((k) => Math.max(Math.abs(end.min[k] - start.min[k]), Math.abs(end.max[k] - start.max[k]))));
      check(shift > 1, `${opts.moves}'s drawn parts at the end are where they were at the start (${shift.toFixed(3)} m)`);
      await at(span[1], "orbit", opts.moves);
      await shot("moved-end");
    }

    if (opts.cells) {
      // the array turns about the vessel's x axis only: the face of every wing panel drawn with
      // cells faces the Sun's direction in the y-z plane once the array tracks it
      const cosines = await page.evaluate((v) => {
        const q = window.quarnReplay;
        q.setTime(q.source.end);
        const f = q.source.frameAt(q.source.end);
        const s = f.vessels.find((x) => q.data.vessels[x.vessel].name === v);
        const sun = new THREE.Vector3(...f.sun).applyQuaternion(new THREE.Quaternion(...s.q).invert());
        sun.x = 0;
        sun.normalize();
        return q.cellFaces(v).map((n) => new THREE.Vector3(...n).dot(sun));
      }, opts.cells);
      check(cosines.length >= 6 && cosines.every((x) => x > 0.999), `${opts.cells}'s cells do not face the Sun: cosines ${cosines.map((x) => x.toFixed(4))}`);
      await at(span[1], "orbit", opts.cells);
      await shot("cells-end");
    }

    if (opts.scene) await checkScene(page, events);
    if (opts.daylight) await checkDaylight(page, events);

    // the frame rate the page reports while it plays the lander's last seconds at 1x
    const touchdown = events.find((e) => e.event === "touchdown" && e.vessel === "Velquin");
    const fps = await page.evaluate(async ([t, vessel]) => {
      const q = window.quarnReplay;
      q.setCamera("chase", vessel || undefined);
      q.setTime(t);
      document.getElementById("speed").value = "1";
      q.setPlaying(true);
      await new Promise((r) => setTimeout(r, 1500));
      const samples = [];
      for (let k = 0; k < 4; k++) {
        await new Promise((r) => setTimeout(r, 1000));
        samples.push(q.fps());
      }
      q.setPlaying(false);
      return samples.sort((x, y) => x - y)[1];
    }, touchdown ? [touchdown.t - 8, "Velquin"] : [span[0], ""]);
    const size = readFileSync(join(dir, "replay.html")).length / 1e6;
    console.log(`replay page: ${size.toFixed(2)} MB, ${fps.toFixed(1)} frames/s playing at 1280x800 (software WebGL)`);
    if (opts.fps) check(fps >= opts.fps, `${fps.toFixed(1)} frames/s playing the lander's descent, below ${opts.fps}`);
  });
}

const opts = { moments: [], moves: null, cells: null, scene: false, daylight: false, fps: 0, date: null, screenshots: null };
parseArgs(process.argv.slice(2), opts, (a, next) => {
  if (a === "--moments") opts.moments = next().split(",").filter(Boolean);
  else if (a === "--moves") opts.moves = next();
  else if (a === "--cells") opts.cells = next();
  else if (a === "--scene") opts.scene = true;
  else if (a === "--daylight") opts.daylight = true;
  else if (a === "--fps") opts.fps = Number(next());
  else if (a === "--date") opts.date = next();
  else if (a === "--screenshots") opts.screenshots = next();
  else return false;
  return true;
});
// another date: the scenario copied with it, flown from the copy
const run = opts.date && ((dir) => {
  const args = opts.quarnArgs.slice(), i = args.indexOf("run") + 1;
  const copy = join(dir, basename(args[i]));
  writeFileSync(copy, readFileSync(args[i], "utf8").replace(/Date MJD \S+/, `Date MJD ${opts.date}`));
  args[i] = copy;
  execFileSync(opts.quarn, [...args, "--out", dir], { stdio: ["ignore", "ignore", "inherit"] });
});
await runPageTest("replay", opts, (dir) => checkPage(dir, opts), run);
