// What the browser tests of the run's pages share: quarn run into a fresh folder, the page
// opened from disk in headless Chromium with the network shut (anything but the page itself is
// refused and counted; console errors, page errors and failed requests are failures), and the
// failures gathered and reported at the end.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

const CHROMIUM = process.env.QUARN_CHROMIUM || "/usr/bin/chromium";
// As this machine's Chromium must run: no sandbox as root, and none of its own traffic.
const CHROMIUM_FLAGS = [
  "--no-sandbox", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
  "--disable-sync",
];
// WebGL from the software renderer, or no GPU at all.
const WEBGL_FLAGS = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];
const NO_GPU_FLAGS = ["--disable-gpu"];

const failures = [];
export function check(ok, what) {
  if (!ok) failures.push(what);
}

// Reads --quarn EXE and the arguments after `--` (quarn's) into opts; every other argument goes
// to own(arg, next), which reads it (next() gives its value) or returns false.
export function parseArgs(argv, opts, own) {
  const split = argv.indexOf("--");
  const mine = split < 0 ? argv : argv.slice(0, split);
  opts.quarn = null;
  opts.quarnArgs = split < 0 ? [] : argv.slice(split + 1);
  for (let i = 0; i < mine.length; i++) {
    if (mine[i] === "--quarn") opts.quarn = mine[++i];
    else if (!own(mine[i], () => mine[++i])) throw new Error(`unknown argument ${mine[i]}`);
  }
  if (!opts.quarn || opts.quarnArgs.length === 0) throw new Error("usage: --quarn EXE [...] -- QUARN_ARGS...");
  return opts;
}

// Runs quarn with --out a fresh folder (or has `run(dir)` do it), then checkPage(dir); exits 1
// when a check failed.
export async function runPageTest(name, opts, checkPage, run) {
  try {
    const dir = mkdtempSync(join(tmpdir(), `quarn-${name}-`));
    try {
      if (run) await run(dir);
      else execFileSync(opts.quarn, [...opts.quarnArgs, "--out", dir], { stdio: ["ignore", "ignore", "inherit"] });
      await checkPage(dir);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  } catch (e) {
    console.error(`${name} page: ${e.stack || e}`);
    process.exit(1);
  }
  if (failures.length) {
    console.error(`${name} page: ${failures.length} check(s) failed:\n  ` + failures.join("\n  "));
    process.exit(1);
  }
  console.log(`${name} page: all checks passed`);
}

// Opens `url` offline in a fresh browser and hands the page to `use`; `webgl` asks for the
// software renderer.
export async function withOfflinePage(url, { viewport, webgl = false }, use) {
  return withPage(url, { viewport, webgl, offline: true, allowed: (u) => u === url }, use);
}

// The same for a page that a local server serves: the network stays up, and any request
// `allowed` does not pass is refused and counted.
export async function withPage(url, { viewport, webgl = false, offline = false, allowed }, use) {
  const args = [...CHROMIUM_FLAGS, ...(webgl ? WEBGL_FLAGS : NO_GPU_FLAGS)];
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args });
  try {
    const context = await browser.newContext({ offline, viewport });
    const requests = [];
    await context.route("**/*", (route) => {
      const u = route.request().url();
      requests.push(u);
      return allowed(u) ? route.continue() : route.abort();
    });
    const page = await context.newPage();
    page.on("console", (m) => check(m.type() !== "error", `console error: ${m.text()}`));
    page.on("pageerror", (e) => check(false, `page error: ${e.message}`));
    page.on("requestfailed", (r) => check(false, `failed request: ${r.url()} (${r.failure()?.errorText})`));
    const checkRequests = () =>
      check(requests.every(allowed), `requests besides the page: ${requests.filter((u) => !allowed(u)).join(", ")}`);
    await use(page, checkRequests, context);
    await context.close();
  } finally {
    await browser.close();
  }
}
