// The campaign page in a real browser: runs `quarn campaign` into a fresh folder, opens its
// campaign.html from disk in headless Chromium with the network shut, and checks that the page
// raises no error and requests nothing, that the headline, the outcomes and the touchdowns
// against the legs' limit agree with summary.json, that every chart is drawn with data (one per
// input that varies), the landing plot to one scale on both axes, that pointing at a run's dot
// names the run and clicking it opens its row with the command that flies it again, that the
// replay linked for a failed run opens, that the grid's heat map has a cell for each cell of the
// campaign, and that the summary shown is summary.txt.
//
//   node campaign_test.mjs --quarn EXE [--screenshot PNG] -- QUARN_CAMPAIGN_ARGS...
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { check, parseArgs, runPageTest, withOfflinePage } from "./page_harness.mjs";

async function checkPage(dir, opts) {
  let replays = [];
  const summary = JSON.parse(readFileSync(join(dir, "summary.json"), "utf8"));
  const text = readFileSync(join(dir, "summary.txt"), "utf8");
  const url = pathToFileURL(join(dir, "campaign.html")).href;

  await withOfflinePage(url, { viewport: { width: 1280, height: 900 } }, async (page, checkRequests) => {
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.quarnCampaign !== undefined, null, { timeout: 30000 });
    checkRequests();

    const headline = await page.$eval("#headline", (e) => e.textContent);
    check(headline.includes(`Goal met (${summary.campaign.goal}) in ${summary.landed} of ${summary.runs} runs`), `headline: ${headline}`);
    const rows = await page.$$eval("#outcomes tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    const counted = Object.entries(summary.outcomes).filter(([, n]) => n > 0);
    check(rows.length === counted.length && counted.every(([name, n]) => rows.some((r) => r[0] === name && r[1] === String(n))),
      `outcome table ${JSON.stringify(rows)} against ${JSON.stringify(counted)}`);
    // what decides: the touchdowns against the legs' limit, said in words
    const td = summary.touchdowns;
    const decides = await page.$eval("#decides", (e) => e.textContent);
    check(td.runs === 0 || decides.includes(`${td.faster_than_limit} of ${td.runs} touchdowns were faster than the lander's legs take (${td.limit_mps} m/s`),
      `what decides: ${decides}`);

    const figures = await page.$$eval("figure[data-chart]", (figs) => figs.map((f) => {
      const canvas = f.querySelector("canvas");
      let inked = 0;
      if (canvas) {
        const px = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 3; i < px.length; i += 4) if (px[i] !== 0) inked++;
      }
      return { id: f.dataset.chart, skipped: f.classList.contains("skipped"), points: Number(f.dataset.points || 0), inked,
               caption: f.querySelector("figcaption")?.textContent || "" };
    }));
    const wanted = ["landing", "touchdown", ...summary.drivers.map((d) => "input-" + d.quantity)];
    for (const id of wanted) {
      const f = figures.find((x) => x.id === id);
      check(f && !f.skipped && f.points > 0 && f.inked > 500, `chart ${id}: ${JSON.stringify(f)}`);
    }
    check(figures.length === wanted.length, `charts ${figures.map((f) => f.id)} against ${wanted}`);
    const histogram = figures.find((x) => x.id === "touchdown");
    check(!histogram || td.limit_mps === null || histogram.caption.includes(`(${td.limit_mps} m/s)`),
      `the histogram names the legs' limit: ${histogram?.caption}`);

    if (summary.grid) {
      const cells = await page.$$eval("#grid td", (tds) => tds.map((td) => td.title));
      const axes = summary.grid.axes;
      const shown = axes[0].count * (axes.length > 1 ? axes[1].count : 1);
      check(cells.length === shown, `grid shows ${cells.length} cells, the campaign has ${shown}`);
      check(cells.every((t) => /^\d+\/\d+ landed; \w+(; touchdown [\d.]+ m\/s)?$/.test(t)), `grid cell titles: ${cells.slice(0, 3)}`);
    }
    const shownText = await page.$eval("#summary", (e) => e.textContent);
    check(shownText === text, "the summary shown is not summary.txt");

    // the landing plot: a km as long across as down
    const scale = await page.evaluate(() => window.quarnCampaign.kmPerPixel("landing"));
    check(scale && Math.abs(scale[0] / scale[1] - 1) < 0.01, `the landing plot's km per pixel across and down: ${scale}`);

    // a run's dot: pointed at, it names the run; clicked, its row and how to fly it again
    const runs = readFileSync(join(dir, "runs.csv"), "utf8").split("\n").filter(Boolean).slice(1).map((l) => l.split(","));
    const failed = runs.find((r) => r[14] !== "landed");
    check(failed !== undefined, "no run failed: the page's test needs one");
    if (failed) {
      const index = Number(failed[0]), name = `run-${failed[0].padStart(4, "0")}`;
      const chart = figures.find((f) => f.id.startsWith("input-")) ? figures.find((f) => f.id.startsWith("input-")).id : "landing";
      await page.evaluate((id) => document.getElementById("chart-" + id).scrollIntoView(), chart);
      const at = await page.evaluate(([id, i]) => window.quarnCampaign.pointOf(id, i), [chart, index]);
      check(at !== null, `run ${index} is not drawn on ${chart}`);
      if (at) {
        await page.mouse.move(at.x, at.y);
        const tip = await page.$eval("#tip", (t) => (t.hidden ? "" : t.textContent));
        check(tip.startsWith(`run ${index}: ${failed[14]}`), `pointing at run ${index}: "${tip}"`);
        await page.mouse.click(at.x, at.y);
        const again = await page.$eval("#run-section", (s) => (s.hidden ? "" : s.querySelector("#again")?.textContent || ""));
        check(again === `quarn run failures/${name}.scn --until rest --limit ${summary.campaign.until_s}`, `clicked run ${index}: "${again}"`);
        check(existsSync(join(dir, "failures", `${name}.scn`)), `${name}.scn is not in failures/`);
      }
    }
    replays = await page.$$eval("#outcomes a[data-run]", (as) => as.map((a) => [a.getAttribute("href"), a.dataset.run]));
    if (opts.screenshot) await page.screenshot({ path: opts.screenshot, fullPage: true });
  });

  // the replay linked for a failed run opens, offline, and is that run's
  check(replays.length > 0, "no failed run's replay is linked");
  if (replays.length) {
    const [href, index] = replays[0];
    const url2 = pathToFileURL(join(dir, href)).href;
    await withOfflinePage(url2, { viewport: { width: 1280, height: 800 }, webgl: true }, async (page, checkRequests) => {
      await page.goto(url2, { waitUntil: "load" });
      await page.waitForFunction(() => window.quarnReplay && window.quarnReplay.ready, null, { timeout: 60000 });
      checkRequests();
      const title = await page.evaluate(() => window.quarnReplay.data.scenario);
      check(title === `run-${index.padStart(4, "0")}`, `the replay linked for run ${index} is of ${title}`);
    });
  }
}

const opts = { screenshot: null };
parseArgs(process.argv.slice(2), opts, (arg, next) => {
  if (arg !== "--screenshot") return false;
  opts.screenshot = next();
  return true;
});
await runPageTest("campaign", opts, (dir) => checkPage(dir, opts));
