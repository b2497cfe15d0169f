// The 3-D replay in a real browser: runs quarn into a fresh folder, opens its replay.html from
// disk in headless Chromium (software WebGL) with the network shut, and checks that the page
// raises no error and requests nothing, that it draws, and what its drawing must show.
//
//   node replay_test.mjs --quarn EXE [--moments NAME=T,...] [--skeleton VESSEL] [--cells VESSEL]
//                        [--screenshots DIR] -- QUARN_ARGS...
//
// --moments: times (s) at which the pictures must all differ from one another; a T may be
// `release` (the first detachment or creation by another vessel), `chute` (the first time a
// parachute mesh is shown) or `touchdown:VESSEL`. --skeleton: that vessel's animation skeleton
// at the end must differ from the one at the start. --cells: that vessel's solar cells must
// face the Sun, as drawn, at the end. Scrubbing and switching the camera must always change
// the picture.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { check, parseArgs, runPageTest, withOfflinePage } from "./page_harness.mjs";

// The moment a name stands for, from the run's events, and the vessel it is about.
function moment(spec, events) {
  const [name, vessel] = spec.split(":");
  let e;
  if (name === "release") e = events.find((x) => x.event === "detached" || (x.event === "created" && x.by));
  else if (name === "chute") e = events.find((x) => x.event === "config" && x.op === "SetMeshVisibilityMode" && x.vessel.includes("Capsule") && / 1$/.test(x.args));
  else if (name === "touchdown") e = events.find((x) => x.event === "touchdown" && x.vessel === vessel);
  else return { t: Number(name), vessel: "" };
  if (!e) throw new Error(`the run has no ${spec} moment`);
  // a little after, so that what it starts has begun
  return { t: e.t + (name === "chute" ? 2 : 0.5), vessel: e.vessel };
}

// The canvas, small and grey, as numbers.
async function picture(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate(() => {
    const src = document.getElementById("scene");
    const c = document.createElement("canvas");
    c.width = 160;
    c.height = 100;
    const g = c.getContext("2d");
    g.drawImage(src, 0, 0, c.width, c.height);
    const px = g.getImageData(0, 0, c.width, c.height).data;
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

async function checkPage(dir, opts) {
  const events = readFileSync(join(dir, "events.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const report = readFileSync(join(dir, "report.html"), "utf8");
  check(report.includes('href="replay.html"'), "report.html does not link to replay.html");
  const url = pathToFileURL(join(dir, "replay.html")).href;

  await withOfflinePage(url, { viewport: { width: 960, height: 640 }, webgl: true }, async (page, checkRequests) => {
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

    if (opts.skeleton) {
      const joints = (t) => page.evaluate(([t, v]) => {
        window.quarnReplay.setTime(t);
        return window.quarnReplay.joints(v);
      }, [t, opts.skeleton]);
      const start = await joints(span[0]), end = await joints(span[1]);
      check(start.length > 0, `${opts.skeleton} has no animation skeleton`);
      const moved = start.filter((p, i) => Math.hypot(p[0] - end[i][0], p[1] - end[i][1], p[2] - end[i][2]) > 0.5).length;
      check(moved > 0, `${opts.skeleton}'s skeleton at the end is the one at the start`);
      await at(span[1], "orbit", opts.skeleton);
      await shot("skeleton-end");
    }

    if (opts.cells) {
      // the array turns about the vessel's x axis only: the cells' side of every wing panel, as
      // drawn, faces the Sun's direction in the y-z plane once the array tracks it
      const r = await page.evaluate((v) => {
        const q = window.quarnReplay;
        q.setTime(q.source.end);
        const geom = q.data.vessels.find((g) => g.name === v);
        const hint = QuarnScene.CLASS_HINTS[geom.class].cells;
        const f = q.source.frameAt(q.source.end);
        const s = f.vessels.find((x) => q.data.vessels[x.vessel].name === v);
        const sun = new THREE.Vector3(...f.sun).applyQuaternion(new THREE.Quaternion(...s.q).invert());
        sun.x = 0;
        sun.normalize();
        return hint.groups.map((g) => {
          const front = QuarnScene.restDirection(geom, hint, g);
          return new THREE.Vector3(...q.groupDirection(v, hint.mesh, g, [front.x, front.y, front.z])).dot(sun);
        });
      }, opts.cells);
      check(r.length > 0 && r.every((x) => x > 0.999), `${opts.cells}'s cells do not face the Sun: cosines ${r.map((x) => x.toFixed(4))}`);
      await at(span[1], "orbit", opts.cells);
      await shot("cells-end");
    }

    const fps = await page.evaluate(async () => {
      window.quarnReplay.setPlaying(true);
      await new Promise((r) => setTimeout(r, 2500));
      window.quarnReplay.setPlaying(false);
      return window.quarnReplay.fps();
    });
    console.log(`replay page: ${(readFileSync(join(dir, "replay.html")).length / 1e6).toFixed(2)} MB, ${fps.toFixed(1)} frames/s playing (software WebGL)`);
  });
}

const opts = { moments: [], skeleton: null, cells: null, screenshots: null };
parseArgs(process.argv.slice(2), opts, (a, next) => {
  if (a === "--moments") opts.moments = next().split(",").filter(Boolean);
  else if (a === "--skeleton") opts.skeleton = next();
  else if (a === "--cells") opts.cells = next();
  else if (a === "--screenshots") opts.screenshots = next();
  else return false;
  return true;
});
await runPageTest("replay", opts, (dir) => checkPage(dir, opts));
