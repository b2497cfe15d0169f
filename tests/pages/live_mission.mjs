// The mission flown live, by hand, as a person would, for the screenshots and the figures of the
// live page (not a test of the suite: it takes about two and a half minutes). G at 1 s, K at
// 2 s, J at about 10 s; the first minute at 1x, its pace logged and quarn's CPU time read; then 100x through the cruise and the entry, 1x again before the lander
// leaves the capsule, and the descent and touchdown watched at 1x.
//
//   node live_mission.mjs --quarn EXE --screenshots DIR -- live data/scenarios/mars_edl.scn
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { check, parseArgs, runPageTest, withPage } from "./page_harness.mjs";
import { spawn } from "node:child_process";

function cpuSeconds(pid) {
  const f = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(f[11]) + Number(f[12])) / 100;  // utime + stime, clock ticks of 10 ms
}

async function tour(dir, opts) {
  const child = spawn(opts.quarn, [...opts.quarnArgs, "--out", join(dir, "out"), "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  const url = await new Promise((resolve) => child.stdout.on("data", (d) => {
    out += d;
    const m = /live at (http:\/\/\S+)/.exec(out);
    if (m) resolve(m[1]);
  }));
  const exited = new Promise((resolve) => child.on("exit", resolve));
  // a tour that fails leaves no world running
  process.on("exit", () => child.exitCode === null && child.kill());
  const origin = new URL(url).origin;
  await withPage(url, { viewport: { width: 1280, height: 760 }, webgl: true, allowed: (u) => u.startsWith(origin + "/") }, async (page) => {
    await page.goto(url);
    await page.evaluate(() => { window.quarnLive.paceLog = []; });
    await page.waitForFunction(() => window.quarnLive.ready && window.quarnLive.state.t > 0);
    const cpu0 = cpuSeconds(child.pid), wall0 = Date.now();
    const t = () => page.evaluate(() => window.quarnLive.state.t);
    const until = (tt) => page.waitForFunction((x) => window.quarnLive.state.t >= x, tt, { timeout: 600000, polling: 20 });
    const shot = (name) => page.screenshot({ path: join(opts.screenshots, `${name}.png`) });
    // the keys go to the page (a click on the software-drawn view waits seconds for it to hold still)
    await page.evaluate(() => document.getElementById("scene").focus());
    await until(1); await page.keyboard.press("KeyG");
    await until(2); await page.keyboard.press("KeyK");
    await until(9.9); await page.keyboard.press("KeyJ");
    console.log(`J pressed at t = ${(await t()).toFixed(2)} s`);
    await page.selectOption("#follow", "KTX_Capsule");
    await until(14); await shot("live-mission-release");
    await until(60);
    const cpu = (cpuSeconds(child.pid) - cpu0) / ((Date.now() - wall0) / 1000);
    const log = await page.evaluate(() => window.quarnLive.paceLog);
    // simulated time against quarn's own clock over the minute: the fitted rate and the spread
    const pts = log.filter(([, s]) => s > 0.5);
    const n = pts.length, mx = pts.reduce((a, p) => a + p[0], 0) / n, my = pts.reduce((a, p) => a + p[1], 0) / n;
    const slope = pts.reduce((a, p) => a + (p[0] - mx) * (p[1] - my), 0) / pts.reduce((a, p) => a + (p[0] - mx) ** 2, 0);
    const dev = pts.map(([w, s]) => s - (my + slope * (w - mx)));
    const worst = pts[dev.indexOf(Math.min(...dev))][1];
    const sorted = dev.map(Math.abs).sort((a, b) => a - b);
    const span = (pts[n - 1][0] - pts[0][0]) / 1000, gained = pts[n - 1][1] - pts[0][1];
    console.log(`first minute at 1x: ${gained.toFixed(3)} s simulated in ${span.toFixed(3)} s of quarn's clock ` +
      `(${(gained / span).toFixed(5)}x); fitted ${(slope * 1000).toFixed(5)}x; deviation from the line ` +
      `${(Math.min(...dev) * 1000).toFixed(1)} (at t = ${worst.toFixed(2)} s) to ${(Math.max(...dev) * 1000).toFixed(1)} ms ` +
      `over ${n} states, 99 % within ${(sorted[Math.floor(0.99 * (n - 1))] * 1000).toFixed(1)} ms; quarn CPU ${(cpu * 100).toFixed(1)} %`);
    const lat = await page.evaluate(() => window.quarnLive.latencies);
    console.log(`key press to the module's answer: ${lat.map((x) => x.toFixed(0)).join(", ")} ms (page to page); ` +
      `the last command waited ${(await page.evaluate(() => window.quarnLive.state.answer) * 1000).toFixed(2)} ms in quarn`);

    const warp = async (x) => {
      await page.selectOption("#warp", String(x));
      await page.waitForFunction((w) => window.quarnLive.state.warp === w, x);
      console.log(`warp ${x} from t = ${(await t()).toFixed(2)} s`);
    };
    await warp(100);
    await until(250);
    await shot("live-mission-warp");
    await until(415);
    await warp(1);
    await page.selectOption("#follow", "");
    await until(445); await shot("live-mission-descent");
    await until(467); await shot("live-mission-touchdown");
    const events = await page.evaluate(() => window.quarnLive.events.filter((e) => e.event !== "config").map((e) => `${e.t.toFixed(2)} ${e.event} ${e.vessel}`));
    console.log(events.join("\n"));
    await page.locator("#stop").click();
    await page.waitForFunction(() => window.quarnLive.ended);
    await shot("live-mission-ended");
  });
  check((await exited) === 0, "quarn live did not end with 0");
}

const opts = { screenshots: "." };
parseArgs(process.argv.slice(2), opts, (a, next) => {
  if (a === "--screenshots") opts.screenshots = next();
  else return false;
  return true;
});
await runPageTest("live mission", opts, (dir) => tour(dir, opts), async () => {});
