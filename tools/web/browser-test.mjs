// The web game end to end in a real browser, as a player on a phone meets it: halvex-server serves
// the built page (--web) on a free loopback port; headless Chromium opens it at a phone's size and
// pixel density with touch on; touches read the first level's tutorial pages and hold the car on
// until the level is passed; a reload must bring the stored progress back. Reports the download
// (bytes on the wire, gzip as the server sends them), the time from navigation to the first
// interactive frame and the cost of the frames; writes screenshots of the run, the passed level and
// the hall after the reload.
//
//   node --experimental-websocket tools/web/browser-test.mjs SERVER_EXE WEB_DIR SHOT_DIR
//
// Exit code 0 when everything passed, 1 (with the reason) when not, 2 for wrong arguments.

import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { emulatePhone, frameCost, pageStats, phone, startBrowser } from "./browser.mjs";

const [serverExe, webDir, shotDir] = process.argv.slice(2);
if (!serverExe || !webDir || !shotDir) {
  console.error("usage: browser-test.mjs SERVER_EXE WEB_DIR SHOT_DIR");
  process.exit(2);
}
fs.mkdirSync(shotDir, { recursive: true });
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The server, on a free port it names in its log.
const server = spawn(serverExe, ["--listen", "127.0.0.1:0", "--memory", "--web", webDir], {
  stdio: ["ignore", "pipe", "pipe"],
});
let serverLog = "";
// Once it has compressed the game's files, as a server does long before its players come.
const port = await new Promise((ok, bad) => {
  const look = (chunk) => {
    serverLog += chunk;
    const m = /listening on 127\.0\.0\.1:(\d+)/.exec(serverLog);
    if (m && serverLog.includes("the web game's files are compressed")) {
      ok(Number(m[1]));
    }
  };
  server.stdout.on("data", look);
  server.stderr.on("data", look);
  server.once("exit", (code) => bad(new Error(`halvex-server stopped (${code}): ${serverLog}`)));
  server.once("error", bad);
}).catch((error) => {
  console.error(`browser test: FAILED: ${error.message}`);
  process.exit(1);
});

// Bytes on the wire of each file the page loads (Content-Encoding applied), by URL.
const wire = new Map();
const urls = new Map();
const browser = await startBrowser((method, params) => {
  if (method === "Network.responseReceived") {
    urls.set(params.requestId, params.response.url);
  } else if (method === "Network.loadingFinished" && urls.has(params.requestId)) {
    wire.set(urls.get(params.requestId), params.encodedDataLength);
  }
}).catch((error) => {
  server.kill("SIGTERM");
  console.error(`browser test: FAILED: ${error.message}`);
  process.exit(1);
});
// Whatever hangs, the test ends, and takes the server and the browser with it.
const watchdog = setTimeout(async () => {
  console.error("browser test: FAILED: no end within 300 s");
  server.kill("SIGTERM");
  await browser.close();
  process.exit(1);
}, 300000);
let failure = null;
const fail = (why) => {
  failure ??= why;
  throw new Error(why);
};
const shot = async (name) => {
  const file = path.join(shotDir, name);
  const picture = await browser.send("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(file, Buffer.from(picture.data, "base64"));
  console.log(`screenshot: ${file}`);
};
// The game's own view of itself (GamePage.cpp), with touch positions in CSS pixels.
const state = async () => {
  const text = await browser.evaluate(
    "typeof _halvex_page_state === 'function' ? JSON.stringify({ s: UTF8ToString(_halvex_page_state()), " +
      "k: Module.canvas.clientWidth / Module.canvas.width }) : null");
  if (!text) {
    return { ready: false };
  }
  const { s, k } = JSON.parse(text);
  const st = JSON.parse(s);
  for (const name of Object.keys(st.buttons ?? {})) {
    st.buttons[name] = { x: st.buttons[name][0] * k, y: st.buttons[name][1] * k };
  }
  return st;
};
const touch = async (type, x, y) => {
  try {
    await browser.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  } catch (error) {
    // Now and then headless Chromium has ended the emulated touch itself; the finger is up either way.
    if (type !== "touchEnd" || !/TouchStart first/.test(error.message)) {
      throw error;
    }
    console.log("browser test: the browser had lifted the finger already");
  }
};
const tap = async ({ x, y }) => {
  await touch("touchStart", x, y);
  await sleep(80);
  await touch("touchEnd");
};
const until = async (what, seconds, test) => {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const st = await state();
    if (await test(st)) {
      return st;
    }
    if (browser.failures.length) {
      fail(`the page threw: ${browser.failures[0]}`);
    }
    if (Date.now() > end) {
      fail(`${what} did not happen within ${seconds} s (screens: ${JSON.stringify(st.screens)})`);
    }
    await sleep(40);
  }
};

// The canvas must be as large as the page, in the screen's own pixels.
const checkCanvas = async (width, height) => {
  const canvas = JSON.parse(await browser.evaluate(
    "JSON.stringify([Module.canvas.width, Module.canvas.height, Module.canvas.clientWidth, Module.canvas.clientHeight])"));
  console.log(`canvas: ${canvas[0]}x${canvas[1]} pixels for ${canvas[2]}x${canvas[3]} CSS pixels`);
  // (The browser's pixel ratio is a float: 2.5999999 here, so a pixel may be rounded off.)
  if (canvas[2] !== width || canvas[3] !== height ||
      Math.abs(canvas[0] - width * phone.deviceScaleFactor) > 1 ||
      Math.abs(canvas[1] - height * phone.deviceScaleFactor) > 1) {
    fail(`the canvas is not drawn at ${width}x${height} at the screen's own pixel density`);
  }
};
const pressWhenShown = async (name) => {
  const st = await until(`the button ${name}`, 20, (s) => s.buttons?.[name]);
  await tap(st.buttons[name]);
  await sleep(500);
};

const report = {};
try {
  await browser.send("Network.enable");
  await emulatePhone(browser);
  await browser.send("Page.navigate", { url: `http://127.0.0.1:${port}/` });
  let st = await until("the first frame", 60, async (s) => s.ready && ((await pageStats(browser))?.frames ?? 0) > 0);
  report.firstFrameMs = (await pageStats(browser)).firstFrameMs;
  await checkCanvas(phone.width, phone.height);
  if (st.maxLevelPass !== "0_0") {
    fail(`a new player's progress is ${st.maxLevelPass}, not 0_0`);
  }

  // The first level: each tutorial page pauses the game until its button is tapped; in between a
  // finger holds the car on, lifted to tap as a player would.
  const finger = { x: phone.width / 2, y: phone.height * 0.4 };
  let holding = false;
  let pages = 0;
  let ranShot = false;
  const levelStart = Date.now();
  const driveFrom = (await pageStats(browser)).frames;
  st = await until("passing the first level", 120, async (s) => {
    if (!s.ready) {
      return false;
    }
    if (s.buttons.btn_NextPass) {
      return true; // the level's win panel
    }
    if (s.buttons.Next) {
      if (pages === 0) {
        await shot("run-tutorial.png");
      }
      if (holding) {
        await touch("touchEnd");
        holding = false;
      }
      await tap(s.buttons.Next);
      ++pages;
      await sleep(300);
      return false;
    }
    // A cautious player: the finger down on the ground drives; in the air it comes up (the car
    // stops turning) unless the nose hangs down, which a held finger turns back up.
    const hold = !s.paused && s.car && (s.car.ground || s.car.angle < -12);
    if (hold !== holding) {
      await (hold ? touch("touchStart", finger.x, finger.y) : touch("touchEnd"));
      holding = hold;
    }
    if (!ranShot && pages > 0 && Date.now() - levelStart > 6000) {
      ranShot = true;
      await shot("run.png");
    }
    return false;
  });
  if (holding) {
    await touch("touchEnd");
  }
  if (pages === 0) {
    fail("no tutorial page was shown");
  }
  report.levelSeconds = (Date.now() - levelStart) / 1000;
  report.tutorialPages = pages;
  // The frames drawn while the car drove (the page keeps the costs of its first 1200 frames).
  report.frames = frameCost((await pageStats(browser)).costs.slice(driveFrom));
  await sleep(800);
  await shot("level-passed.png");
  st = await state();
  if (st.maxLevelPass !== "0_1") {
    fail(`passing the first level stored ${st.maxLevelPass}, not 0_1`);
  }

  // The stored progress comes back with the page: let the write-back after the pass finish.
  await sleep(1500);
  const downloads = new Map(wire);
  await browser.send("Page.reload", { ignoreCache: false });
  await sleep(300);
  st = await until("the reloaded page's first frame", 60, async (s) => s.ready && ((await pageStats(browser))?.frames ?? 0) > 30);
  report.reloadFirstFrameMs = (await pageStats(browser)).firstFrameMs;
  if (st.maxLevelPass !== "0_1") {
    fail(`after the reload the progress is ${st.maxLevelPass}, not 0_1: it was not stored`);
  }
  // A returning player goes on with the next level. The phone turned on its side: the upright
  // picture between bars, and the pause panel still opens and closes under the finger.
  report.screensAfterReload = st.screens;
  await pressWhenShown("Next");
  await browser.send("Emulation.setDeviceMetricsOverride", { ...phone, width: phone.height, height: phone.width, mobile: true });
  await sleep(1000);
  await checkCanvas(phone.height, phone.width);
  await pressWhenShown("btn_Pause");
  await until("the pause panel", 10, (s) => s.buttons?.btn_Continue);
  await shot("run-turned.png");
  await pressWhenShown("btn_Continue");
  await until("the pause panel closing", 10, (s) => !s.buttons?.btn_Continue);
  await emulatePhone(browser);
  await sleep(1000);
  await checkCanvas(phone.width, phone.height);
  // From the pause panel back to the level list and the hall.
  for (const name of ["btn_Pause", "btn_GoBack"]) {
    await pressWhenShown(name);
  }
  // The level list it opens shows the passed level with its stars; its back button leads to the hall.
  st = await until("the level list", 20, (s) => s.screens?.includes("UI/UI_Level"));
  await sleep(1500);
  await shot("levels-after-reload.png");
  await tap(st.buttons.btn_LevelReturn);
  st = await until("the hall", 20, (s) => s.screens?.includes("UI/UI_Hall"));
  await sleep(1500);
  await shot("hall-after-reload.png");

  let total = 0;
  for (const [url, bytes] of downloads) {
    const name = new URL(url).pathname;
    if (/\.(wasm|data|js|html)$/.test(name) || name === "/") {
      console.log(`download ${name}: ${bytes} bytes on the wire`);
      total += bytes;
    }
  }
  report.downloadBytes = total;
} catch (error) {
  failure ??= error.message;
}

clearTimeout(watchdog);
await browser.close();
server.kill("SIGTERM");
await new Promise((ok) => (server.exitCode !== null ? ok() : server.once("exit", ok)));
if (failure) {
  console.error(`browser test: FAILED: ${failure}`);
  process.exit(1);
}
console.log(`tutorial pages read: ${report.tutorialPages}; level passed in ${report.levelSeconds.toFixed(1)} s`);
console.log(`after the reload: progress 0_1 kept; screens ${JSON.stringify(report.screensAfterReload)}`);
console.log(`download: ${(report.downloadBytes / 1048576).toFixed(1)} MiB compressed (html, js, wasm, data)`);
console.log(`first interactive frame: ${report.firstFrameMs.toFixed(0)} ms after navigation` +
  ` (${report.reloadFirstFrameMs.toFixed(0)} ms after the reload)`);
console.log(`frame cost while driving, over ${report.frames.frames} frames: median ${report.frames.median.toFixed(2)} ms,` +
  ` p99 ${report.frames.p99.toFixed(2)} ms`);
console.log("browser test: passed");
process.exit(0);
