// The web game end to end in a real browser, as a player on a phone meets it: halvex-server serves
// the built site (--web) on a free loopback port; headless Chromium opens it at a phone's size and
// pixel density with touch on.
//
// 1. With the game server in the page: touches read the first level's tutorial pages and hold the
//    car on until the level is passed; a reload must bring the stored progress back; the phone
//    turns on its side mid-run; the hall's world ranking shows the player's row, and after an
//    endless run the player's score first on the list.
// 2. With a real game server: a second halvex-server with a database file (rival players added
//    to it first) serves the page, opened with "?server=" naming that server's own origin; the
//    level is passed again, the ranking shows the rivals and the player, and the server's database
//    holds the player and the page's analytics once the server has stopped.
// 3. A link to a game server of another origin is refused: the page says so and plays with its
//    own server.
//
// Checks that the page loads every file of the site folder and nothing else, that every request
// is answered, and reports the download (bytes on the wire, gzip as the server sends them), the time
// from navigation to the first interactive frame and the cost of the frames; writes screenshots of
// the runs, the passed level, the hall and the rankings.
//
//   node tools/web/browser-test.mjs SERVER_EXE SITE_DIR SHOT_DIR
//
// Exit code 0 when everything passed, 1 (with the reason) when not, 2 for wrong arguments.

import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { emulatePhone, frameCost, pageStats, phone, startBrowser } from "./browser.mjs";

const [serverExe, webDir, shotDir] = process.argv.slice(2);
if (!serverExe || !webDir || !shotDir) {
  console.error("usage: browser-test.mjs SERVER_EXE SITE_DIR SHOT_DIR");
  process.exit(2);
}
fs.mkdirSync(shotDir, { recursive: true });
const seeder = path.join(path.dirname(fileURLToPath(import.meta.url)), "seed-rankings.py");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "halvex-browser-test-"));
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// A halvex-server serving the site on a free port it names in its log, ready once it has
// compressed the game's files (as a server does long before its players come).
const servers = new Set();
const startServer = async (args) => {
  const child = spawn(serverExe, ["--listen", "127.0.0.1:0", "--web", webDir, ...args], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  servers.add(child);
  let log = "";
  const port = await new Promise((ok, bad) => {
    const look = (chunk) => {
      log += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (m && log.includes("the web game's files are compressed")) {
        ok(Number(m[1]));
      }
    };
    child.stdout.on("data", look);
    child.stderr.on("data", look);
    child.once("exit", (code) => bad(new Error(`halvex-server stopped (${code}): ${log}`)));
    child.once("error", bad);
  });
  return { child, origin: `http://127.0.0.1:${port}` };
};
// Stops it as its operator would (SIGTERM) and waits for it to end.
const stopServer = async (child) => {
  if (child.exitCode === null && child.signalCode === null) {
    const ended = new Promise((ok) => child.once("exit", ok));
    child.kill("SIGTERM");
    await ended;
  }
  servers.delete(child);
};
const stopAll = async () => {
  for (const child of [...servers]) {
    await stopServer(child);
  }
  fs.rmSync(work, { recursive: true, force: true });
};

// Bytes on the wire of each file the page loads (Content-Encoding applied), by URL; every file
// not served.
const wire = new Map();
const urls = new Map();
const refusedRequests = [];
let browser;
try {
  browser = await startBrowser((method, params) => {
    if (method === "Network.responseReceived") {
      urls.set(params.requestId, params.response.url);
      // (The game's messages answer with their own statuses: a 404 is "no such record".)
      if (params.response.status >= 400 && params.type !== "Fetch" && params.type !== "XHR") {
        refusedRequests.push(`${params.response.status} ${params.response.url}`);
      }
    } else if (method === "Network.loadingFinished" && urls.has(params.requestId)) {
      wire.set(urls.get(params.requestId), params.encodedDataLength);
    } else if (method === "Network.loadingFailed" && params.type !== "Fetch" && params.type !== "XHR") {
      refusedRequests.push(`${params.errorText} ${urls.get(params.requestId) ?? params.requestId}`);
    }
  });
} catch (error) {
  await stopAll();
  console.error(`browser test: FAILED: ${error.message}`);
  process.exit(1);
}
// Whatever hangs, the test ends, and takes the servers and the browser with it.
const watchdog = setTimeout(async () => {
  console.error("browser test: FAILED: no end within 480 s");
  await browser.close();
  await stopAll();
  process.exit(1);
}, 480000);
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
// The page's state once `test` holds; a failure when it does not within `seconds`, or null
// unless `required`.
const until = async (what, seconds, test, required = true) => {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const st = await state();
    if (await test(st)) {
      return st;
    }
    if (browser.failures.length) {
      fail(`the page threw: ${browser.failures[0]}`);
    }
    if (Date.now() > end && !required) {
      return null;
    }
    if (Date.now() > end) {
      fail(`${what} did not happen within ${seconds} s (screens: ${JSON.stringify(st.screens)}, ` +
        `buttons: ${Object.keys(st.buttons ?? {}).join(" ")})`);
    }
    await sleep(40);
  }
};
const firstFrame = (what) =>
  until(what, 60, async (s) => s.ready && ((await pageStats(browser))?.frames ?? 0) > 30);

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

// The first level from its start to its win panel: each tutorial page pauses the game until its
// button is tapped; in between a finger holds the car on, lifted to tap as a player would.
// Screenshots are named after `prefix`.
const passFirstLevel = async (prefix) => {
  const finger = { x: phone.width / 2, y: phone.height * 0.4 };
  let holding = false;
  let pages = 0;
  let ranShot = false;
  const started = Date.now();
  const driveFrom = (await pageStats(browser)).frames;
  await until("passing the first level", 120, async (s) => {
    if (!s.ready) {
      return false;
    }
    if (s.buttons.btn_NextPass) {
      return true; // the level's win panel
    }
    if (s.buttons.Next) {
      if (pages === 0) {
        await shot(`${prefix}run-tutorial.png`);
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
    if (!ranShot && pages > 0 && Date.now() - started > 6000) {
      ranShot = true;
      await shot(`${prefix}run.png`);
    }
    return false;
  });
  if (holding) {
    await touch("touchEnd");
  }
  if (pages === 0) {
    fail("no tutorial page was shown");
  }
  // The frames drawn while the car drove (the page keeps the costs of its first 1200 frames).
  return {
    seconds: (Date.now() - started) / 1000,
    pages,
    frames: frameCost((await pageStats(browser)).costs.slice(driveFrom)),
  };
};

// The level list, through the pause panel of a run (or of its win panel).
const toLevelList = async () => {
  for (const name of ["btn_Pause", "btn_GoBack"]) {
    await pressWhenShown(name);
  }
  const st = await until("the level list", 20, (s) => s.screens?.includes("UI/UI_Level"));
  await sleep(1500);
  return st;
};
// From the level list to the hall, whose first visit's hints are read and closed.
const toHall = async (hintShot) => {
  let st = await state();
  await tap(st.buttons.btn_LevelReturn);
  st = await until("the hall", 20, (s) => s.screens?.includes("UI/UI_Hall"));
  await sleep(1500);
  for (let hints = 0; (st = await state()).buttons?.Next; ++hints) {
    if (hints === 0) {
      await shot(hintShot);
    }
    if (hints === 5) {
      fail("the hall's hints do not close");
    }
    await tap(st.buttons.Next);
    await sleep(800);
  }
  return st;
};

// The hall's world ranking (the endless scores): a first visit finds none fetched yet, and closing
// it asks the game server for the rankings, as a player who opens it again sees. Each row is
// [rank, nickname, value].
const openRanking = async () => {
  // A tap while the hall is still sliding in may miss the button, as it would a finger.
  for (let taps = 0; taps < 4; ++taps) {
    await pressWhenShown("btn_Rank");
    const shown = await until("the ranking", 4, (s) => s.ranking, false);
    if (shown) {
      return shown;
    }
  }
  fail("the hall's ranking button does not open the ranking");
};
const worldRanking = async () => {
  await openRanking();
  await until("the ranking", 20, (s) => s.ranking && !s.ranking.loading);
  await pressWhenShown("btn_Return");
  await until("the hall", 20, (s) => !s.ranking && s.screens?.includes("UI/UI_Hall"));
  await sleep(1500);
  await openRanking();
  const st = await until("the ranking", 20, (s) => s.ranking && !s.ranking.loading);
  await sleep(1000); // the rows slide in
  return { ...(await state()).ranking, nickname: st.nickname };
};
// The player's own row must be the one the server sent: the player's nickname, and the rank and
// score of one who has played no endless run yet, or `listed` when the player is on the list
// ([rank, score]: then that row is the player's too).
const checkOwnRow = (ranking, where, listed = null) => {
  console.log(`world ranking (${where}): ${JSON.stringify(ranking.rows)}; own row ${JSON.stringify(ranking.own)}`);
  const expected = listed ? [listed[0], ranking.nickname, listed[1]] : ["Not on  the list", ranking.nickname, "0"];
  const onList = !listed || ranking.rows.some((row) => JSON.stringify(row) === JSON.stringify(expected));
  if (JSON.stringify(ranking.own) !== JSON.stringify(expected) || !onList) {
    fail(`the world ranking served by ${where} does not show the row ${JSON.stringify(expected)}`);
  }
};

// An endless run from the hall, driven by a finger until it is over; once the offer to go on has passed, the score is booked and the run left to the
// hall. Returns the score on show.
const endlessRun = async () => {
  await pressWhenShown("btn_Level");
  await pressWhenShown("btn_Chall");
  await until("the endless run", 20, (s) => s.screens?.includes("UI/UI_Play") && s.car);
  const finger = { x: phone.width / 2, y: phone.height * 0.4 };
  let holding = false;
  let ranShot = false;
  const started = Date.now();
  await until("the end of the endless run", 150, async (s) => {
    if (s.buttons?.btn_Keep || s.buttons?.btn_Back) {
      return true;
    }
    if (s.buttons?.Next) {
      await tap(s.buttons.Next);
      return false;
    }
    // Cautious for a while, for a score; then the finger stays down and the car turns over in the
    // air until it lands on its roof, or stands still while the time runs out.
    const careless = Date.now() - started > 10000;
    const hold = !s.paused && s.car && (careless || s.car.ground || s.car.angle < -12);
    if (hold !== holding) {
      await (hold ? touch("touchStart", finger.x, finger.y) : touch("touchEnd"));
      holding = hold;
    }
    if (!ranShot && Date.now() - started > 8000) {
      ranShot = true;
      await shot("endless-run.png");
    }
    return false;
  });
  if (holding) {
    await touch("touchEnd");
  }
  const st = await until("the run's settlement", 30, (s) => s.buttons?.btn_Back);
  await sleep(1000);
  await shot("endless-over.png");
  await tap(st.buttons.btn_Back);
  await until("the hall", 20, (s) => s.screens?.includes("UI/UI_Hall") && !s.screens.includes("UI/UI_Play"));
  await sleep(1500);
  return (Date.now() - started) / 1000;
};

const report = {};
try {
  await browser.send("Network.enable");
  await emulatePhone(browser);

  // --- 1. The game server in the page ------------------------------------------------------
  const inPage = await startServer(["--memory"]);
  await browser.send("Page.navigate", { url: `${inPage.origin}/` });
  let st = await until("the first frame", 60, async (s) => s.ready && ((await pageStats(browser))?.frames ?? 0) > 0);
  report.firstFrameMs = (await pageStats(browser)).firstFrameMs;
  await checkCanvas(phone.width, phone.height);
  if (st.maxLevelPass !== "0_0" || st.server !== "in-page") {
    fail(`a new player's progress is ${st.maxLevelPass} with the server ${st.server}, not 0_0 in the page`);
  }
  report.level = await passFirstLevel("");
  await sleep(800);
  await shot("level-passed.png");
  st = await state();
  if (st.maxLevelPass !== "0_1") {
    fail(`passing the first level stored ${st.maxLevelPass}, not 0_1`);
  }

  // Exactly the site folder is what the page loaded ("/" is its halvex.html).
  const loaded = [...wire.keys()].map((url) => new URL(url)).filter((url) => url.origin === inPage.origin)
    .map((url) => (url.pathname === "/" ? "halvex.html" : url.pathname.slice(1)));
  const site = fs.readdirSync(webDir);
  if ([...new Set(loaded)].sort().join() !== [...site].sort().join()) {
    fail(`the page loaded ${JSON.stringify(loaded)}, the site folder holds ${JSON.stringify(site)}`);
  }

  // The stored progress comes back with the page: let the write-back after the pass finish.
  await sleep(1500);
  const downloads = new Map(wire);
  await browser.send("Page.reload", { ignoreCache: false });
  await sleep(300);
  st = await firstFrame("the reloaded page's first frame");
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
  // The level list shows the passed level with its stars; its back button leads to the hall.
  await toLevelList();
  await shot("levels-after-reload.png");
  await toHall("hall-hint.png");
  await shot("hall-after-reload.png");
  checkOwnRow(await worldRanking(), "the page's own server");
  await pressWhenShown("btn_Return");
  await until("the hall", 20, (s) => !s.ranking && s.screens?.includes("UI/UI_Hall"));
  // An endless run puts the player on the list, first of one.
  report.endlessSeconds = await endlessRun();
  const score = (await state()).bestScore;
  if (!(score > 0)) {
    fail(`the endless run booked no best score (${score})`);
  }
  checkOwnRow(await worldRanking(), "the page's own server after an endless run", ["1", String(score)]);
  report.endlessScore = score;
  await shot("rank.png");

  let total = 0;
  for (const [url, bytes] of downloads) {
    const name = new URL(url).pathname;
    if (/\.(wasm|data|js|html)$/.test(name) || name === "/") {
      console.log(`download ${name}: ${bytes} bytes on the wire`);
      total += bytes;
    }
  }
  report.downloadBytes = total;

  // --- 2. A real game server, named by the link ------------------------------------------------
  // Its database gets rival players first (the server creates it, stops, the rivals go in).
  const db = path.join(work, "server.db");
  await stopServer((await startServer(["--db", db])).child);
  const seeded = spawnSync("python3", [seeder, db], { encoding: "utf8" });
  if (seeded.status !== 0) {
    fail(`the rivals could not be added to the server's database: ${seeded.stderr}`);
  }
  const real = await startServer(["--db", db]);
  // Another origin: the browser keeps a storage of its own for it, so this is a new player.
  await browser.send("Page.navigate", { url: `${real.origin}/?server=${encodeURIComponent(real.origin)}` });
  st = await firstFrame("the first frame with the real server");
  if (st.server !== real.origin || st.maxLevelPass !== "0_0") {
    fail(`the page with the link plays with ${st.server} at ${st.maxLevelPass}, not with ${real.origin} at 0_0`);
  }
  report.realLevel = await passFirstLevel("real-server-");
  // On to the next level, whose first tutorial page is read, and from its pause panel to the hall.
  await pressWhenShown("btn_NextPass");
  await pressWhenShown("Next");
  await toLevelList();
  await toHall("real-server-hall-hint.png");
  const ranking = await worldRanking();
  checkOwnRow(ranking, "halvex-server");
  if (JSON.stringify(ranking.rows.slice(0, 2)) !== JSON.stringify([["1", "Nova", "1840"], ["2", "Kite", "1310"]])) {
    fail("the world ranking does not show the server's rivals Nova and Kite on top");
  }
  await shot("rank-real-server.png");

  // --- 3. A link to another origin is refused ----------------------------------------------
  const before = browser.consoleLines.length;
  await browser.send("Page.navigate", { url: `${inPage.origin}/?server=${encodeURIComponent(real.origin)}` });
  st = await firstFrame("the first frame with a refused link");
  if (!browser.consoleLines.slice(before).some((line) => line.includes(`"${real.origin}" is refused`))) {
    fail("the page did not say that the link to another origin's server is refused");
  }
  if (st.server !== "in-page" || st.maxLevelPass !== "0_1") {
    fail(`with a refused link the page plays with ${st.server} at ${st.maxLevelPass}, not in the page at 0_1`);
  }

  // What the real server stored: the page's player (its one player besides the rivals) and the
  // page's analytics records.
  await stopServer(real.child);
  const query = spawnSync("sqlite3", ["-readonly", db,
    "SELECT group_concat(nickname, ',') FROM players WHERE machine NOT LIKE 'seed-rival-%'; " +
      "SELECT count(*) FROM analytics;"],
  { encoding: "utf8" });
  const [players, analytics] = query.stdout.trim().split("\n");
  console.log(`halvex-server's database: players besides the rivals: ${players}; analytics records: ${analytics}`);
  if (query.status !== 0 || players !== ranking.nickname || !(Number(analytics) > 0)) {
    fail(`halvex-server's database does not hold the page's player "${ranking.nickname}" and its analytics: ` +
      `${query.stdout}${query.stderr}`);
  }
  if (refusedRequests.length) {
    fail(`requests failed: ${refusedRequests.join(", ")}`);
  }
} catch (error) {
  failure ??= error.message;
}

clearTimeout(watchdog);
await browser.close();
await stopAll();
if (failure) {
  console.error(`browser test: FAILED: ${failure}`);
  process.exit(1);
}
console.log(`tutorial pages read: ${report.level.pages}; level passed in ${report.level.seconds.toFixed(1)} s` +
  ` (${report.realLevel.seconds.toFixed(1)} s with halvex-server)`);
console.log(`after the reload: progress 0_1 kept; screens ${JSON.stringify(report.screensAfterReload)}`);
console.log(`world ranking: the player first with ${report.endlessScore} points (an endless run of ` +
  `${report.endlessSeconds.toFixed(0)} s) from the page's server; the player's row and the rivals from ` +
  "halvex-server, which stored the player; a link to another origin was refused");
console.log(`download: ${(report.downloadBytes / 1048576).toFixed(1)} MiB compressed (html, js, wasm, data)`);
console.log(`first interactive frame: ${report.firstFrameMs.toFixed(0)} ms after navigation` +
  ` (${report.reloadFirstFrameMs.toFixed(0)} ms after the reload)`);
console.log(`frame cost while driving, over ${report.level.frames.frames} frames: median ` +
  `${report.level.frames.median.toFixed(2)} ms, p99 ${report.level.frames.p99.toFixed(2)} ms`);
console.log("browser test: passed");
process.exit(0);
