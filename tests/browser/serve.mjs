// selko serve's web page in a real browser: Debian's headless Chromium,
// driven by playwright-core (never a browser of its own). On the bundled
// stations: type "seattle", open the station by keyboard, read the day's
// table (equal to `selko predict`'s events), see the day's graph (an SVG
// with a mark at each event) and the week's picture, switch units, download
// the CSV (equal to predict's), all without a request to another host, and
// at a phone's width without sideways scrolling.
//   node serve.mjs SELKO_BINARY SOURCE_DIR NODE_MODULES [SCREENSHOT_DIR]
// Exit 0 when all holds, 1 with the reason otherwise, 77 without Chromium.
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const [selko, source, modules, shots] = process.argv.slice(2).map((a) => path.resolve(a));
const chromiumPath = "/usr/bin/chromium";
if (!fs.existsSync(chromiumPath)) {
  console.log(`SKIPPED: no ${chromiumPath} (Debian's chromium package)`);
  process.exit(77);
}
const require = createRequire(path.join(path.resolve(modules), "noop.js"));
const { chromium } = require("playwright-core");

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "selko-browser-"));
for (const f of fs.readdirSync(path.join(source, "stations"))) fs.copyFileSync(path.join(source, "stations", f), path.join(dir, f));

function predict(args) {
  return execFileSync(selko, ["predict", ...args], { cwd: dir, encoding: "utf8" });
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(selko, ["--dir", dir, "serve", "--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    child.stderr.resume();
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)\//);
      if (m) resolve({ child, origin: m[1] });
    });
    child.on("exit", (code) => reject(new Error(`selko serve ended (${code}) before listening: ${out}`)));
    setTimeout(() => reject(new Error("selko serve did not start in 20 s")), 20000);
  });
}

async function readTable(page) {
  return page.$$eval("#events tbody tr", (rows) => rows.map((r) => ({
    time: r.dataset.time, event: r.dataset.event, value: r.dataset.value === undefined ? undefined : Number(r.dataset.value),
    text: r.lastChild.textContent,
  })));
}

function sameEvents(table, expected) {
  assert.deepEqual(table.map((r) => [r.time, r.event, r.value]), expected.map((e) => [e.time, e.event, e.value]));
}

const { child, origin } = await startServer();
let browser;
let failed = false;
try {
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  const elsewhere = [];
  page.on("request", (r) => { if (!r.url().startsWith(origin + "/")) elsewhere.push(r.url()); });
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));

  await page.goto(origin + "/");
  // Search as you type, then open the first station with the keyboard.
  await page.focus("#search");
  await page.keyboard.type("seattle", { delay: 40 });
  // The list for the whole word, not for a part typed before it.
  await page.waitForFunction(() => document.querySelector("#results a")?.dataset.id === "9447130");
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.id), "9447130");
  await page.keyboard.press("Enter");
  await page.waitForSelector('#station-view[data-ready="1"]');
  assert.match(await page.textContent("#station-name"), /SEATTLE/i);

  // The day's table is predict's events of that day (with sun and moon).
  const day = await page.getAttribute("#events", "data-day");
  const expected = JSON.parse(predict(["9447130", "--from", day, "--to", day, "--format", "json", "--sun-moon"]));
  const table = await readTable(page);
  sameEvents(table, expected);
  assert.ok(table.some((r) => r.event === "high") && table.some((r) => r.event === "low"));
  assert.match(await page.textContent("#now-trend"), /rising|falling/);
  assert.match(await page.textContent("#next-event"), /High|Low/);
  assert.match(await page.textContent("#sun-moon"), /Sunrise \d\d:\d\d/);

  // The day's graph: an SVG with a mark at each of the day's highs and lows.
  const marks = await page.$$eval("#day-graph circle.event", (cs) => cs.map((c) => [c.dataset.time, c.dataset.event]));
  assert.deepEqual(marks, expected.filter((e) => e.value !== undefined).map((e) => [e.time, e.event]));
  assert.ok((await page.$$("#day-graph path.curve")).length === 1);
  // The week's picture arrived and is an image.
  await page.waitForFunction(() => { const i = document.getElementById("week-graph"); return i.complete && i.naturalWidth > 0; });

  // The other unit system (Seattle's file is in metres): the table is
  // predict's in feet.
  await page.focus("#units");
  await page.selectOption("#units", "english");
  await page.waitForSelector('#station-view[data-ready="1"]');
  const feet = JSON.parse(predict(["9447130", "--from", day, "--to", day, "--format", "json", "--sun-moon", "--units", "english"]));
  const feetTable = await readTable(page);
  sameEvents(feetTable, feet);
  assert.ok(feetTable.filter((r) => r.value !== undefined).every((r) => / ft$/.test(r.text)));

  // The CSV download is predict's CSV of the week, in feet.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#csv-link")]);
  const csv = fs.readFileSync(await download.path(), "utf8");
  const to = new Date(Date.parse(day + "T00:00:00Z") + 6 * 86400000).toISOString().slice(0, 10);
  assert.equal(csv, predict(["9447130", "--from", day, "--to", to, "--format", "csv", "--units", "english"]));
  assert.match(download.suggestedFilename(), /^9447130-events-.*\.csv$/);
  if (shots) await page.screenshot({ path: path.join(shots, "serve-desktop.png"), fullPage: true });

  // A phone's width: the same page, nothing wider than the screen.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const small = await phone.newPage();
  small.on("request", (r) => { if (!r.url().startsWith(origin + "/")) elsewhere.push(r.url()); });
  await small.goto(origin + "/#/station/9447130");
  await small.waitForSelector('#station-view[data-ready="1"]');
  await small.waitForFunction(() => { const i = document.getElementById("week-graph"); return i.complete && i.naturalWidth > 0; });
  const widths = await small.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a ${widths[1]} px screen`);
  sameEvents(await readTable(small), expected);
  if (shots) await small.screenshot({ path: path.join(shots, "serve-phone.png"), fullPage: true });

  assert.deepEqual(elsewhere, [], "requests to other hosts");
  assert.deepEqual(pageErrors, [], "script errors");
  console.log(`browser test passed: ${table.length} rows on ${day}, ${marks.length} marks, CSV ${csv.length} bytes`);
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  if (browser) await browser.close();
  child.kill("SIGTERM");
  const code = await new Promise((resolve) => child.on("exit", (c) => resolve(c)));
  if (code !== 0) { console.error(`selko serve exited ${code} after SIGTERM`); failed = true; }
  if (!failed) fs.rmSync(dir, { recursive: true, force: true });
  else console.error(`its folder ${dir} is kept`);
}
process.exit(failed ? 1 : 0);
