// The mission flown live, its keys played by its own key script, as fast as it goes. Once to the
// middle of the lander's powered descent (the world waiting for the page's Start first): at the
// session's last step the page's flight data must show the lander's altitude and vertical speed
// as telemetry.csv has them (within 1 %), with the phase beside the clock. Once to its end: the
// outcome banner must say what the last outcome event says and the moments name what happened.
// Before Start and at the end, the vessels' table must hold every figure and state uncut.
//
//   node live_descent_test.mjs --quarn EXE [--screenshots DIR] -- live SCENARIO --keys KEYS [QUARN_ARGS...]
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { check, parseArgs, runPageTest, withPage } from "./page_harness.mjs";

const POWERED = 440;  // s: well inside the lander's powered descent (432 to 464 s)
const END = 475;      // s: the mission over, every vessel at rest

// Flies a session to `until`, hands the page to `use` and resolves once quarn has ended.
async function session(dir, opts, until, extra, use) {
  const out = join(dir, `out-${until}`);
  const child = spawn(opts.quarn, [...opts.quarnArgs, "--out", out, "--port", "0", "--warp", "max", "--until", String(until), ...extra],
    { cwd: dir, stdio: ["ignore", "pipe", "inherit"] });
  let said = "";
  const url = await new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => {
      said += d;
      const m = /live at (http:\/\/\S+)/.exec(said);
      if (m) resolve(m[1]);
    });
    child.on("exit", () => reject(new Error(`quarn ended before it printed an address:\n${said}`)));
  });
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  process.on("exit", () => child.exitCode === null && child.kill());
  const origin = new URL(url).origin;
  await withPage(url, { viewport: { width: 1280, height: 760 }, webgl: true, allowed: (u) => u.startsWith(origin + "/") },
    (page) => use(page, url, said));
  check((await exited) === 0, `quarn live --until ${until} did not end with 0`);
  return out;
}

// The vessels' table's cells whose text does not fit them.
const cutCells = (page) => page.$$eval("#vessels td", (tds) => tds.filter((td) => td.scrollWidth > td.clientWidth).map((td) => td.textContent));

const shotOf = (opts, page) => (name) => (opts.screenshots ? page.screenshot({ path: join(opts.screenshots, `${name}.png`) }) : null);
const ended = (page) => page.waitForFunction(() => window.quarnLive.ended, null, { timeout: 180000 });

async function fly(dir, opts) {
  // to the powered descent, started from the page
  let shown = null;
  const descent = await session(dir, opts, POWERED, ["--start-button"], async (page, url, said) => {
    check(said.includes("the world starts when a page presses Start"), `quarn's words on starting: ${said}`);
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.quarnLive.state && window.quarnLive.world);
    await page.waitForTimeout(500);
    const s = await page.evaluate(() => window.quarnLive.state);
    check(s.t === 0 && s.waiting, `the world did not wait for Start: ${JSON.stringify({ t: s.t, waiting: s.waiting })}`);
    check(await page.isVisible("#start"), "no Start button while the world waits");
    const cut = await cutCells(page);
    check(cut.length === 0, `the vessels' table cuts ${cut} at 1280x760`);
    await shotOf(opts, page)("live-start");
    await page.click("#start");
    await ended(page);
    await page.waitForTimeout(300);  // the last frame drawn
    shown = await page.evaluate(() => ({ t: window.quarnLive.frame.t, ...window.quarnLive.flightData(),
      text: document.getElementById("flight").textContent, phase: document.getElementById("phase").textContent }));
  });
  const [head, ...rows] = readFileSync(join(descent, "telemetry.csv"), "utf8").split("\n").filter(Boolean);
  const names = head.split(",");
  const col = (r, n) => Number(r[names.indexOf(n)]);
  const row = rows.map((r) => r.split(",")).find((r) => r[1] === "Velquin" && Math.abs(Number(r[0]) - shown.t) < 1e-6);
  check(Math.abs(shown.t - POWERED) < 1e-6, `the page's last frame is at t = ${shown.t}, the session ended at ${POWERED}`);
  check(shown.name === "Velquin", `the flight data in the powered descent is of ${shown.name}, not the lander's`);
  check(row !== undefined, `no telemetry row of Velquin at t = ${shown.t}`);
  if (row) {
    for (const key of ["alt", "vspeed"]) {
      const want = col(row, key), got = shown[key];
      check(Math.abs(got - want) <= 0.01 * Math.abs(want), `${key} at t = ${shown.t}: the page shows ${got}, telemetry.csv ${want}`);
    }
    check(shown.text.includes(`${Math.abs(col(row, "vspeed")).toFixed(2)} m/s`), `the panel's text: ${shown.text}`);
  }
  check(shown.phase === "powered descent", `the phase beside the clock: ${shown.phase}`);

  // the whole mission: the outcome at the end
  let banner = null;
  const whole = await session(dir, opts, END, [], async (page, url) => {
    await page.goto(url, { waitUntil: "load" });
    await ended(page);
    await page.waitForTimeout(300);
    banner = await page.evaluate(() => {
      const b = document.getElementById("banner-outcome");
      return { hidden: document.getElementById("banner").hidden || b.hidden, text: b.textContent, cls: b.className,
               moments: [...document.querySelectorAll(".moments-list .moment-what")].map((e) => e.textContent) };
    });
    banner.cut = await cutCells(page);
    await shotOf(opts, page)("live-ended");
  });
  const events = readFileSync(join(whole, "events.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const told = events.filter((e) => e.event === "outcome").pop();
  check(told !== undefined, "no outcome event");
  check(!banner.hidden && told && banner.text === told.text && banner.cls.includes(`outcome-${told.verdict}`),
    `the banner at the end: ${JSON.stringify(banner)} against ${told && told.text}`);
  check(banner.cut.length === 0, `the vessels' table cuts ${banner.cut} at 1280x760`);
  for (const m of ["capsule released", "parachute open", "lander released", "powered descent", "lander touchdown"])
    check(banner.moments.includes(m), `the page's moments lack "${m}": ${banner.moments}`);
}

const opts = { screenshots: null };
parseArgs(process.argv.slice(2), opts, (a, next) => {
  if (a === "--screenshots") opts.screenshots = next();
  else return false;
  return true;
});
await runPageTest("live descent", opts, (dir) => fly(dir, opts), async () => {});
