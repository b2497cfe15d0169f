// quarn live flown from a real browser: starts `quarn live` on the bus's cruise, opens the page it
// prints in headless Chromium (software WebGL), and flies as a person would on the page's
// keyboard: G, K, then Shift+keypad 8 held for a second. The events must record the keys, the
// wings unfold, the bus turn nose down, the display show its velocity budget, the bus's trail
// grow as it flies; a second page only watches. The page's Stop must end the session with every
// output whole and the page's status line saying the run's outcome as events.jsonl's last outcome
// event does, and live.keys must fly
// the session again to the same final.scn.
//
//   node live_test.mjs --quarn EXE [--screenshots DIR] -- live SCENARIO [QUARN_ARGS...]
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { check, parseArgs, runPageTest, withPage } from "./page_harness.mjs";

// The bus's animations, in the order it creates them: the array's turn, then the wings' unfolding.
const WINGS = 1;

// Starts quarn and resolves with the process and the page's address it prints.
function startQuarn(opts, dir) {
  const child = spawn(opts.quarn, [...opts.quarnArgs, "--out", join(dir, "out"), "--port", "0"], { cwd: dir, stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const url = new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => {
      out += d;
      const m = /live at (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on("exit", () => reject(new Error(`quarn ended before it printed an address:\n${out}`)));
    setTimeout(() => reject(new Error("quarn printed no address in 30 s")), 30000);
  });
  return { child, url, exited, output: () => out };
}

const within = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: nothing in ${ms / 1000} s`)), ms))]);

// A vessel-frame direction in the planet frame at attitude q (x, y, z, w; vessel to planet).
function rotate(q, v) {
  const [x, y, z, w] = q;
  const t = [2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])];
  return [v[0] + w * t[0] + (y * t[2] - z * t[1]), v[1] + w * t[1] + (z * t[0] - x * t[2]), v[2] + w * t[2] + (x * t[1] - y * t[0])];
}
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

async function checkSession(dir, opts) {
  const quarn = startQuarn(opts, dir);
  const url = await quarn.url;
  let outcome = "";  // the page's status line at the end
  const origin = new URL(url).origin;
  try {
    await withPage(url, { viewport: { width: 1280, height: 760 }, webgl: true, allowed: (u) => u.startsWith(origin + "/") }, async (page, checkRequests, context) => {
      await page.goto(url, { waitUntil: "load" });
      await page.waitForFunction(() => window.quarnLive && window.quarnLive.ready && window.quarnLive.state && window.quarnLive.state.t > 0.5,
        null, { timeout: 60000 });
      checkRequests();
      const live = (f, arg) => page.evaluate(f, arg);
      check(await live(() => window.quarnLive.page === window.quarnLive.driver), "the first page does not drive");

      // a second page watches the same world and cannot drive it
      const watcher = await context.newPage();
      await watcher.goto(url, { waitUntil: "load" });
      await watcher.waitForFunction(() => window.quarnLive && window.quarnLive.frames > 2, null, { timeout: 30000 });
      check(await watcher.evaluate(() => window.quarnLive.page !== window.quarnLive.driver), "the second page drives too");
      await watcher.evaluate(() => window.quarnLive.send({ cmd: "pause" }));
      await watcher.waitForFunction(() => window.quarnLive.errors.length > 0, null, { timeout: 10000 });

      const bus = () => live(() => window.quarnLive.frame.vessels.find((v) => v.name === "Bus"));
      // the points the view draws of the bus's trail, and how far its last kept point is from
      // where the bus is, against how far the bus flies between two points (half a second)
      const trail = () => live(() => {
        const l = window.quarnLive, s = l.frame.vessels.find((v) => v.name === "Bus");
        const tr = l.view.scene.trails[s.vessel];
        const last = tr ? tr.pointBefore(Infinity) : null;
        const gap = last ? Math.hypot(...last.map((x, k) => x - s.pos[k])) : Infinity;
        return { drawn: tr ? tr.drawn() : 0, gap, reach: s.speed * 0.6 + 1, t: l.frame.t };
      });
      const trail0 = await trail();
      const before = await bus();
      await page.locator("#scene").click();
      await page.keyboard.press("KeyG");
      await page.keyboard.press("KeyK");
      await page.waitForTimeout(300);
      const q0 = (await bus()).q;
      await page.keyboard.down("Shift");
      await page.keyboard.down("Numpad8");
      await page.waitForTimeout(1000);
      await page.keyboard.up("Numpad8");
      await page.keyboard.up("Shift");
      await page.waitForTimeout(1500);
      const after = await bus();
      const state = await live(() => window.quarnLive.state);
      const trail1 = await trail();
      // a point every half second of flight: the trail grows with the flight and keeps up with it
      check(trail1.drawn > trail0.drawn + 2 && trail1.gap <= trail1.reach,
        `the bus's trail does not grow with its flight: ${trail0.drawn} points at t ${trail0.t.toFixed(1)} s, ` +
        `${trail1.drawn} at ${trail1.t.toFixed(1)} s, its last ${trail1.gap.toFixed(0)} m behind the bus`);
      if (opts.screenshots) await page.screenshot({ path: join(opts.screenshots, "live-bus-cruise.png") });

      const keys = (await live(() => window.quarnLive.events)).filter((e) => e.event === "key").map((e) => e.key);
      check(["G", "K", "Shift+Num8"].every((k) => keys.includes(k)), `the page's events lack a key: ${keys.join(", ")}`);
      check(after.anims[WINGS] > before.anims[WINGS] + 0.01, `the wings do not unfold: ${before.anims[WINGS]} -> ${after.anims[WINGS]}`);
      // Shift+keypad 8 pitches the nose down: the nose (+z) moves toward the vessel's -y, not sideways
      const nose0 = rotate(q0, [0, 0, 1]), nose1 = rotate(after.q, [0, 0, 1]);
      const moved = nose1.map((c, i) => c - nose0[i]);
      const down = -dot(moved, rotate(q0, [0, 1, 0])), aside = dot(moved, rotate(q0, [1, 0, 0]));
      check(down > 0.01 && Math.abs(aside) < 0.1 * down,
        `the bus does not pitch down: its nose moved ${down.toFixed(4)} down and ${aside.toFixed(4)} aside`);
      const hud = state.hud.texts.map((t) => t[3]);
      check(hud.some((t) => /Available dV [0-9.]+ m\/s/.test(t)), `the display shows no velocity budget: ${hud.join(" | ")}`);
      check((await page.locator("#hud text", { hasText: "Available dV" }).count()) > 0, "the page draws no velocity budget");
      const latencies = await live(() => window.quarnLive.latencies);
      check(latencies.length >= 3, `only ${latencies.length} key presses were answered`);
      console.log(`live page: key press to the module's answer ${latencies.map((l) => l.toFixed(0)).join(", ")} ms; ` +
        `the last waited ${(state.answer * 1000).toFixed(2)} ms in quarn; pace ${state.pace.toFixed(3)}x at warp ${state.warp}, ` +
        `step began ${(state.lag * 1000).toFixed(1)} ms late`);

      // the page's Stop ends the session: every output written, and the pages told
      await page.locator("#stop").click();
      await page.waitForFunction(() => window.quarnLive.ended, null, { timeout: 30000 });
      check(await page.evaluate(() => window.quarnLive.ended.written), "the page is not told the outputs are written");
      outcome = await page.$eval("#outcome", (e) => e.textContent);
      await watcher.close();
    });
  } finally {
    if (quarn.child.exitCode === null) setTimeout(() => quarn.child.kill("SIGKILL"), 30000).unref();
  }
  const { code } = await within(quarn.exited, 30000, "quarn's end");
  check(code === 0, `quarn live ended with ${code}`);

  // the outputs are whole
  const out = join(dir, "out");
  const names = readdirSync(out);
  for (const f of ["final.scn", "events.jsonl", "telemetry.csv", "hud.txt", "report.html", "replay.html", "live.keys"])
    check(names.includes(f), `${f} is missing`);
  check(!names.some((f) => f.endsWith(".part")), `unfinished files: ${names.filter((f) => f.endsWith(".part"))}`);
  const events = readFileSync(join(out, "events.jsonl"), "utf8");
  check(events.endsWith("\n"), "events.jsonl ends inside a line");
  const logged = events.split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const keyed = logged.filter((e) => e.event === "key").map((e) => e.key);
  // the page's status line ends with the run's outcome, as the last outcome event says it
  const told = logged.filter((e) => e.event === "outcome");
  check(told.length > 0 && outcome === told[told.length - 1].text, `the page's outcome line: ${outcome}`);
  check(["G", "K", "Shift+Num8"].every((k) => keyed.includes(k)), `events.jsonl lacks a key: ${keyed.join(", ")}`);
  check(readFileSync(join(out, "telemetry.csv"), "utf8").endsWith("\n"), "telemetry.csv ends inside a line");
  for (const page of ["report.html", "replay.html"])
    check(readFileSync(join(out, page), "utf8").trimEnd().endsWith("</html>"), `${page} is cut`);
  const script = readFileSync(join(out, "live.keys"), "utf8");
  for (const line of [/ key G\n/, / key K\n/, / key Shift\+Num8\n/, / hold Shift [0-9.]+\n/, / hold Num8 (0\.9[0-9]*|1(\.[01][0-9]*)?)\n/])
    check(line.test(script), `live.keys has no line like ${line}:\n${script}`);

  // live.keys flies the session again, step for step
  const end = /--until (\S+)/.exec(script)[1];
  const again = join(dir, "again");
  execFileSync(opts.quarn, ["run", opts.quarnArgs[1], "--keys", join(out, "live.keys"), "--until", end, "--out", again, "--progress", "none"],
    { stdio: ["ignore", "ignore", "inherit"] });
  check(existsSync(join(again, "final.scn")) && readFileSync(join(again, "final.scn"), "utf8") === readFileSync(join(out, "final.scn"), "utf8"),
    "quarn run with live.keys does not end in the live session's final.scn");
}

const opts = { screenshots: null };
parseArgs(process.argv.slice(2), opts, (a, next) => {
  if (a === "--screenshots") opts.screenshots = next();
  else return false;
  return true;
});
await runPageTest("live", opts, (dir) => checkSession(dir, opts), async () => {});
