// Flies `quarn live` by a key script alone: starts it at the fastest warp, opens its page in
// headless Chromium so that the world starts, and waits for the session to end by itself.
//
//   node scripts/live-by-keys.mjs QUARN SCENARIO KEYS UNTIL OUT
import { spawn } from "node:child_process";
import { chromium } from "playwright-core";

const [quarn, scenario, keys, until, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node live-by-keys.mjs QUARN SCENARIO KEYS UNTIL OUT");
  process.exit(64);
}
const child = spawn(quarn, ["live", scenario, "--keys", keys, "--until", until, "--warp", "max", "--port", "0", "--out", out],
  { stdio: ["ignore", "pipe", "inherit"] });
const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
let printed = "";
const url = await new Promise((resolve, reject) => {
  child.stdout.on("data", (d) => {
    printed += d;
    const m = /live at (http:\/\/\S+)/.exec(printed);
    if (m) resolve(m[1]);
  });
  child.on("exit", () => reject(new Error(`quarn ended before it printed an address:\n${printed}`)));
});
const browser = await chromium.launch({
  executablePath: process.env.QUARN_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
});
try {
  const page = await browser.newPage();
  await page.goto(url);
  const code = await exited;
  if (code !== 0) throw new Error(`quarn live exited ${code}`);
} finally {
  await browser.close();
}
