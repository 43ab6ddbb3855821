// Opens the game page in headless Chromium at a phone's size and shows its world ranking served by
// the game server inside the page: taps through the first start to the hall, adds rival players to
// the page's server database (tools/web/seed-rankings.py), reloads (the database must survive it),
// and opens the hall's ranking. Writes OUT-hall.png and OUT-rank.png to look at.
//
//   node --experimental-websocket tools/web/page-rankings.mjs DIR OUT
//
// DIR (the web build's src/apps) is served on a free loopback port; Chromium is found on PATH (or
// HALVEX_CHROMIUM). Taps are mouse clicks at the places the screens draw their buttons on a
// 412x915 page. Exit code 0 when every step was reached within 90 s and the page never said its
// online services are off.

import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error("usage: page-rankings.mjs DIR OUT");
  process.exit(2);
}
const root = path.resolve(dir);
const seeder = path.join(path.dirname(fileURLToPath(import.meta.url)), "seed-rankings.py");

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((req, res) => {
  const file = path.join(root, path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "halvex-ranks-"));
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--enable-unsafe-swiftshader", "--use-angle=swiftshader", `--user-data-dir=${profile}`, "--remote-debugging-port=0"];
if (process.getuid?.() === 0) {
  args.push("--no-sandbox"); // Chromium refuses root with its sandbox on
}
const browser = spawn(process.env.HALVEX_CHROMIUM || "chromium", [...args, "about:blank"], { stdio: "ignore", detached: true });
let failed = false;
const finish = (code) => {
  server.close();
  browser.once("exit", () => {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    process.exit(code);
  });
  try {
    process.kill(-browser.pid, "SIGTERM");
  } catch {
    browser.kill();
  }
};
setTimeout(() => {
  console.error("page-rankings: not done within 90 s");
  finish(1);
}, 90000);

const portFile = path.join(profile, "DevToolsActivePort");
while (!fs.existsSync(portFile) || fs.readFileSync(portFile, "utf8").split("\n").length < 2) {
  await new Promise((ok) => setTimeout(ok, 50));
}
const port = fs.readFileSync(portFile, "utf8").split("\n")[0];
const target = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()).find((t) => t.type === "page");
const ws = new WebSocket(target.webSocketDebuggerUrl);
await new Promise((ok) => ws.addEventListener("open", ok));
let nextId = 1;
const pending = new Map();
ws.addEventListener("message", (event) => {
  const msg = JSON.parse(event.data);
  if (msg.id && pending.has(msg.id)) {
    pending.get(msg.id)(msg);
    pending.delete(msg.id);
  } else if (msg.method === "Runtime.consoleAPICalled") {
    const line = msg.params.args.map((a) => a.value ?? a.description).join(" ");
    if (line.trim()) {
      console.log("page: " + line);
    }
    if (line.includes("online services are off")) {
      failed = true;
    }
  } else if (msg.method === "Runtime.exceptionThrown") {
    console.error("page exception: " + msg.params.exceptionDetails.text);
    failed = true;
  }
});
const send = (method, params = {}) =>
  new Promise((ok, bad) => {
    const id = nextId++;
    pending.set(id, (msg) => (msg.error ? bad(new Error(`${method}: ${msg.error.message}`)) : ok(msg.result)));
    ws.send(JSON.stringify({ id, method, params }));
  });
const evaluate = async (expression) =>
  (await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true })).result.value;
const frames = async () => (await evaluate("typeof Module !== 'undefined' && Module.halvexStats ? Module.halvexStats.frames : 0")) || 0;
const waitFrames = async (count) => {
  const start = await frames();
  while ((await frames()) < start + count) {
    await new Promise((ok) => setTimeout(ok, 50));
  }
};
const tap = async (x, y) => {
  await send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y });
  await send("Input.dispatchMouseEvent", { type: "mousePressed", x, y, button: "left", buttons: 1, clickCount: 1 });
  await waitFrames(6);
  await send("Input.dispatchMouseEvent", { type: "mouseReleased", x, y, button: "left", buttons: 0, clickCount: 1 });
  await waitFrames(60); // the screen's transition
};
const shot = async (name) => {
  const picture = await send("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(`${out}-${name}.png`, Buffer.from(picture.data, "base64"));
  console.log(`screenshot: ${out}-${name}.png`);
};

await send("Runtime.enable");
await send("Page.enable");
await send("Emulation.setDeviceMetricsOverride", { width: 412, height: 915, deviceScaleFactor: 2.6, mobile: true });
await send("Page.navigate", { url: `http://127.0.0.1:${server.address().port}/halvex.html` });
await waitFrames(60);

// The first start: the first level's tutorial, pause, back to the levels, back to the hall, and
// the hall's two tips.
for (const [x, y] of [[205, 823], [376, 44], [205, 556], [57, 53], [205, 699], [205, 351]]) {
  await tap(x, y);
}

// The page's server database, with rivals added on this side, replaces the one in the page.
const data = "/halvex";
const read = async (file) => {
  const b64 = await evaluate(`(() => { try { const b = FS.readFile(${JSON.stringify(file)}); let s = "";
    for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
    return btoa(s); } catch (e) { return null; } })()`);
  return b64 === null ? null : Buffer.from(b64, "base64");
};
const work = fs.mkdtempSync(path.join(os.tmpdir(), "halvex-seed-"));
const device = (await read(`${data}/device-id`))?.toString().trim();
for (const suffix of ["", "-wal"]) {
  const bytes = await read(`${data}/server.db${suffix}`);
  if (bytes) {
    fs.writeFileSync(path.join(work, "server.db" + suffix), bytes);
  }
}
if (!device || !fs.existsSync(path.join(work, "server.db"))) {
  console.error("page-rankings: the page has no device id or server database in " + data);
  finish(1);
} else {
  const seeded = spawnSync("python3", [seeder, path.join(work, "server.db"), device], { stdio: "inherit" });
  if (seeded.status !== 0) {
    finish(1);
  } else {
    const db = fs.readFileSync(path.join(work, "server.db")).toString("base64");
    await evaluate(`new Promise((ok) => { for (const s of ["", "-wal", "-shm"]) { try { FS.unlink("${data}/server.db" + s); } catch (e) {} }
      const b = atob("${db}"); const bytes = new Uint8Array(b.length); for (let i = 0; i < b.length; ++i) bytes[i] = b.charCodeAt(i);
      FS.writeFile("${data}/server.db", bytes); FS.syncfs(false, () => ok(true)); })`);
    fs.rmSync(work, { recursive: true, force: true });
    await send("Page.reload", { ignoreCache: false });
    await new Promise((ok) => setTimeout(ok, 200));
    // The hall again, its rankings asked for at start; then the ranking screen.
    await waitFrames(120);
    await shot("hall");
    await tap(292, 864);
    await waitFrames(60);
    await shot("rank");
    // The reloaded page's frames include those in which the page's server answered the rankings.
    const stats = JSON.parse(await evaluate("JSON.stringify(Module.halvexStats)"));
    const costs = [...stats.costs].sort((a, b) => a - b);
    const at = (q) => costs[Math.min(costs.length - 1, Math.floor(q * costs.length))].toFixed(2);
    console.log(`first frame after the reload: ${stats.firstFrameMs.toFixed(0)} ms after navigation`);
    console.log(`frame cost over ${costs.length} frames: median ${at(0.5)} ms, p99 ${at(0.99)} ms, max ${at(1)} ms`);
    finish(failed ? 1 : 0);
  }
}
