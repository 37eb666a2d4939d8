// The browser build in headless Chromium (Debian's chromium, driven by playwright-core):
// first frame, no console error, touch taps through the menu, a drag that turns the leader,
// the chosen skin kept across a reload, a hidden page pausing the game, and a phone-sized
// touch-only viewport. The desktop run is recorded (--record) and saved through the page's
// button as a download; the recording is then watched in the page (--replay from a URL) to
// "replay matches" and checked headless in the page to the same verdict, and a damaged replay
// must stop the page with the reader's message.
// Prints one JSON line of figures; exits non-zero on the first failure.
//
//   node tests/web/browser.mjs URL [--shots DIR] [--replays DIR]
//   --replays DIR   keeps the recording there (browser.thr) for the desktop and node builds
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

// playwright-core lives in the npm cache that scripts/web-test fills (found through NODE_PATH).
const { chromium } = createRequire(import.meta.url)("playwright-core");

const url = process.argv[2];
const shotsAt = process.argv.indexOf("--shots");
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : "";
const replaysAt = process.argv.indexOf("--replays");
const replays = replaysAt > 0 ? process.argv[replaysAt + 1] : fs.mkdtempSync(path.join(os.tmpdir(), "throng-replays-"));
if (!url) {
  console.error("usage: node tests/web/browser.mjs URL [--shots DIR] [--replays DIR]");
  process.exit(2);
}

const figures = {};
const failures = [];
function check(ok, what) {
  if (!ok) throw new Error(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, what, fn, arg, timeout = 30000) {
  try {
    return await page.waitForFunction(fn, arg, { timeout, polling: 100 });
  } catch (e) {
    throw new Error(`timed out waiting for ${what}`);
  }
}

const probe = (page, q) => page.evaluate((query) => window.throngProbe(query), q);

function watchConsole(page, label) {
  page.on("console", (m) => {
    if (m.type() === "error") failures.push(`${label}: console error: ${m.text()}`);
  });
  page.on("pageerror", (e) => failures.push(`${label}: page error: ${e.message}`));
}

async function firstFrame(page, query = "") {
  const t0 = Date.now();
  await page.goto(url + query, { waitUntil: "load" });
  await waitFor(page, "the first frame", () => window.throngFirstFrameAt !== undefined);
  const atMs = await page.evaluate(() => window.throngFirstFrameAt);
  return { firstFrameMs: Math.round(atMs), wallMs: Date.now() - t0 };
}

async function tap(page, x, y) {
  await page.touchscreen.tap(x, y);
}

async function tapButton(page, name, timeout = 20000) {
  const handle = await waitFor(page, `button ${name}`, (n) => {
    const r = window.throngProbe("button " + n);
    return r && r.width > 0 ? r : null;
  }, name, timeout);
  const r = await handle.jsonValue();
  await tap(page, r.x + r.width / 2, r.y + r.height / 2);
}

// A one-finger drag through the DevTools protocol (playwright's touchscreen only taps).
async function drag(page, from, to, steps = 20, stepMs = 30) {
  const cdp = await page.context().newCDPSession(page);
  const point = (p) => [{ x: p[0], y: p[1], id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    await cdp.send("Input.dispatchTouchEvent", {
      type: "touchMove", touchPoints: point([from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t]) });
    await sleep(stepMs);
  }
  return async () => {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
  };
}

// Past the tap-to-start cover, the start-up dialog and the promotion dialog over the menu,
// into the menu of the game scene.
async function toMenu(page) {
  const vp = page.viewportSize();
  await tap(page, vp.width / 2, vp.height / 2);
  await waitFor(page, "the tap-to-start cover to go", () => window.throngStarted === true, undefined, 5000);
  await waitFor(page, "the menu", () => {
    const s = window.throngProbe("state");
    return s.scene === "Game" || window.throngProbe("button Close");
  });
  if ((await probe(page, "state")).scene !== "Game") {
    await tapButton(page, "Close");
    await waitFor(page, "the game scene", () => window.throngProbe("state").scene === "Game");
  }
  await waitFor(page, "the play button", () => window.throngProbe("button Play"));
  await closeDialogs(page, 1500);
}

// Closes every dialog (its X) that shows up over the menu within `ms`.
async function closeDialogs(page, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await probe(page, "button Close")) {
      await tapButton(page, "Close");
      await sleep(300);
    } else {
      await sleep(100);
    }
  }
}

// Taps a button until `done` holds (a dialog may open over it meanwhile and take the tap).
async function tapUntil(page, name, what, done, arg) {
  for (let attempt = 0; attempt < 4; ++attempt) {
    await tapButton(page, name);
    try {
      await page.waitForFunction(done, arg, { timeout: 2000, polling: 100 });
      return;
    } catch (e) {
      await closeDialogs(page, 500);
    }
  }
  throw new Error(`tapping ${name} did not ${what}`);
}

async function playMatch(page) {
  await tapUntil(page, "Play", "start the match", () => window.throngProbe("state").state === "Running");
}

async function turnLeader(page) {
  const vp = page.viewportSize();
  await sleep(500);
  const before = (await probe(page, "state")).heading;
  check(typeof before === "number", "the leader's heading is readable once the match runs");
  const release = await drag(page, [vp.width * 0.5, vp.height * 0.7], [vp.width * 0.85, vp.height * 0.7]);
  await sleep(700);
  const during = (await probe(page, "state")).heading;
  await release();
  const turned = Math.abs((((during - before) % 360) + 540) % 360 - 180);
  check(turned > 10, `a drag turns the leader (heading ${before} -> ${during})`);
  return { before, during, turned };
}

async function measureFps(page, seconds) {
  const a = await probe(page, "state");
  await sleep(seconds * 1000);
  const b = await probe(page, "state");
  return { fps: Math.round(((b.frames - a.frames) / seconds) * 10) / 10, frameMs: b.frame_ms };
}

const browser = await chromium.launch({
  executablePath: process.env.THRONG_CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
         "--autoplay-policy=user-gesture-required"],
});
let exitCode = 0;
try {
  // Desktop-sized page with a touch screen.
  {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
    const page = await context.newPage();
    watchConsole(page, "desktop");
    const load = await firstFrame(page, "?arg=--record&arg=browser.thr");
    figures.desktop = { ...load };
    await toMenu(page);
    const skinBefore = (await probe(page, "state")).skin;
    await tapUntil(page, "Skin Right", "change the skin", (was) => window.throngProbe("state").skin !== was,
                   skinBefore);
    const skin = (await probe(page, "state")).skin;
    await playMatch(page);
    figures.desktop.turn = await turnLeader(page);
    Object.assign(figures.desktop, await measureFps(page, 4));
    if (shots) await page.screenshot({ path: `${shots}/web-desktop-match.png` });

    // A hidden page stops the game (and its sound) until it is shown again.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { value: h, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    const hiddenAt = await probe(page, "state");
    await sleep(600);
    const hiddenLater = await probe(page, "state");
    check(hiddenAt.paused && hiddenLater.paused, "a hidden page pauses the game");
    check(hiddenLater.frames === hiddenAt.frames, `no frames run while hidden (${hiddenAt.frames} -> ${hiddenLater.frames})`);
    await setHidden(false);
    await waitFor(page, "frames after the page is shown", (n) => {
      const s = window.throngProbe("state");
      return !s.paused && s.frames > n;
    }, hiddenLater.frames, 5000);

    // The recording is finished by the page's button and arrives as a download.
    const downloaded = page.waitForEvent("download", { timeout: 10000 });
    await page.click("#save-replay");
    const download = await downloaded;
    const recording = path.join(replays, "browser.thr");
    await download.saveAs(recording);
    const kept = await page.evaluate(() => Module.throngFiles["browser.thr"]?.length);
    const bytes = fs.statSync(recording).size;
    check(download.suggestedFilename() === "browser.thr" && bytes > 1000 && kept === bytes,
          `the recording is offered as browser.thr (${download.suggestedFilename()}, ${bytes} bytes, ${kept} kept)`);
    check(!(await page.isVisible("#save-replay")), "the save button goes once the replay is saved");
    figures.recording = { bytes };

    // The chosen skin is saved in the browser and comes back after a reload.
    await sleep(300);
    await page.reload({ waitUntil: "load" });
    await waitFor(page, "the first frame after the reload", () => window.throngFirstFrameAt !== undefined);
    const keptSkin = (await probe(page, "state")).skin;
    check(keptSkin === skin, `the chosen skin survives a reload (chose ${skin}, found ${keptSkin})`);
    figures.desktop.skin = { before: skinBefore, chosen: skin, afterReload: keptSkin };
    await context.close();
  }
  // A phone: portrait, touch only, high pixel ratio.
  {
    const context = await browser.newContext({
      viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    watchConsole(page, "phone");
    figures.phone = await firstFrame(page);
    const s = await probe(page, "state");
    check(s.drawable[0] === Math.round(412 * 2.6) || Math.abs(s.drawable[0] - 412 * 2.6) <= 2,
          `the canvas draws at the device pixel ratio (${s.drawable} for 412x915 at 2.6)`);
    await toMenu(page);
    await playMatch(page);
    figures.phone.turn = await turnLeader(page);
    const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
    check(scrolled[0] === 0 && scrolled[1] === 0 && scrolled[2] === 1, `dragging neither scrolls nor zooms (${scrolled})`);
    Object.assign(figures.phone, await measureFps(page, 4));
    figures.phone.drawable = s.drawable;
    if (shots) await page.screenshot({ path: `${shots}/web-phone-match.png` });
    await context.close();
  }
  // The recording watched in the page at eight times the speed, fetched from a URL; then a
  // damaged file.
  {
    const context = await browser.newContext({ viewport: { width: 960, height: 540 }, hasTouch: true });
    const page = await context.newPage();
    const verdicts = [];
    page.on("console", (m) => { if (/^replay (matches|diverges)/.test(m.text())) verdicts.push(m.text()); });
    page.on("pageerror", (e) => failures.push(`replay: page error: ${e.message}`));
    await page.route("**/replays/*", (route) => route.fulfill({
      body: route.request().url().endsWith("/bad.thr") ? Buffer.from("THRONGRP\x07\x00") : fs.readFileSync(path.join(replays, "browser.thr")) }));
    const t0 = Date.now();
    await firstFrame(page, "?arg=--replay&arg=replays/browser.thr");
    for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowUp");
    const until = Date.now() + 60000;
    while (!verdicts.length && Date.now() < until) await sleep(100);
    check(verdicts.length === 1, "the replay in the page ends with a verdict");
    check(verdicts[0].startsWith("replay matches"), `the page plays its own recording the same: ${verdicts[0]}`);
    figures.replay = { verdict: verdicts[0], watchMs: Date.now() - t0 };
    if (shots) await page.screenshot({ path: `${shots}/web-replay-end.png` });

    await page.goto(url + "?arg=--replay&arg=replays/bad.thr", { waitUntil: "load" });
    await waitFor(page, "the page to stop on the damaged replay", () => window.Module && window.Module.throngExit);
    const exit = await page.evaluate(() => [Module.throngExit, document.getElementById("failure").textContent]);
    check(exit[0].code === 2 && /bad\.thr: replay format version 7; this build reads version 1/.test(exit[1]),
          `a damaged replay stops the page with the reader's message and code 2 (${JSON.stringify(exit)})`);

    // Checked without drawing: the verdict comes back as the run's end, with code 0.
    await page.goto(url + "?arg=--headless&arg=--replay&arg=replays/browser.thr", { waitUntil: "load" });
    await waitFor(page, "the headless replay's verdict", () => window.Module && window.Module.throngExit);
    const headless = await page.evaluate(() => Module.throngExit);
    check(headless.code === 0 && headless.message === verdicts[0],
          `the page checks the replay headless to the same verdict (${JSON.stringify(headless)})`);
    await context.close();
  }
} catch (e) {
  failures.push(e.message);
} finally {
  await browser.close();
}
console.log(JSON.stringify(figures));
if (failures.length) {
  for (const f of failures) console.error("browser test: " + f);
  exitCode = 1;
}
process.exit(exitCode);
