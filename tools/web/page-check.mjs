// Opens a page of the browser build in headless Chromium at a phone's size and reports what a
// player would wait for: the download (raw and gzip), the time to the first frame and the cost
// of each frame; writes a screenshot.
//
//   node --experimental-websocket tools/web/page-check.mjs DIR PAGE.html SHOT.png [FRAMES] [hold]
//
// With "hold", a finger is put on the middle of the page after the first frame and kept there.
// With "reload", the page is reloaded once FRAMES frames were drawn (and the data folder written
// back), and run again to FRAMES frames: the data folder's files are listed before and after, and
// the check fails when one is missing after the reload. The screenshot is of the reloaded page.
// DIR is served on a free loopback port. Chromium is found on PATH (or HALVEX_CHROMIUM).
// Exit code 0 when FRAMES frames (default 120) were drawn within 60 s, else 1.

import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [dir, page, shot, framesArg, mode] = process.argv.slice(2);
if (!dir || !page || !shot) {
  console.error("usage: page-check.mjs DIR PAGE.html SHOT.png [FRAMES]");
  process.exit(2);
}
const wantFrames = Number(framesArg || 120);
const root = path.resolve(dir);

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/${page}`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "halvex-page-"));
const args = [
  "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
  "--autoplay-policy=no-user-gesture-required", `--user-data-dir=${profile}`, "--remote-debugging-port=0",
];
// Chromium refuses to start as root with its sandbox on; users run it with the sandbox.
if (process.getuid?.() === 0) {
  args.push("--no-sandbox");
}
// In a process group of its own, so that its helper processes end with it.
const browser = spawn(process.env.HALVEX_CHROMIUM || "chromium", [...args, "about:blank"], {
  stdio: "ignore",
  detached: true,
});

let failed = false;
const finish = (code) => {
  server.close();
  // The profile is removed once Chromium and its helpers have exited: until then they write there.
  browser.once("exit", () => {
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (error) {
      console.error(`page-check: the browser profile ${profile} is left behind: ${error.message}`);
    }
    process.exit(code);
  });
  try {
    process.kill(-browser.pid, "SIGTERM");
  } catch {
    browser.kill();
  }
};
const timer = setTimeout(() => {
  console.error("page-check: no answer within 60 s");
  finish(1);
}, 60000);

const portFile = path.join(profile, "DevToolsActivePort");
while (!fs.existsSync(portFile) || fs.readFileSync(portFile, "utf8").split("\n").length < 2) {
  await new Promise((ok) => setTimeout(ok, 50));
}
const port = fs.readFileSync(portFile, "utf8").split("\n")[0];
const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const target = targets.find((t) => t.type === "page");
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
    console.log("page: " + msg.params.args.map((a) => a.value ?? a.description).join(" "));
  } else if (msg.method === "Runtime.exceptionThrown") {
    console.error("page exception: " + msg.params.exceptionDetails.text + " " + (msg.params.exceptionDetails.exception?.description ?? ""));
    failed = true;
  }
});
const send = (method, params = {}) =>
  new Promise((ok, bad) => {
    const id = nextId++;
    pending.set(id, (msg) => (msg.error ? bad(new Error(`${method}: ${msg.error.message}`)) : ok(msg.result)));
    ws.send(JSON.stringify({ id, method, params }));
  });

await send("Runtime.enable");
await send("Page.enable");
// A phone held upright: 412x915 CSS pixels at 2.6 device pixels each, touch on.
await send("Emulation.setDeviceMetricsOverride", { width: 412, height: 915, deviceScaleFactor: 2.6, mobile: true });
await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
await send("Page.navigate", { url });

// The data folder's files (name: "bytes, FNV-1a of the content"), read in the page's file system.
const listDataDir = async () => {
  const r = await send("Runtime.evaluate", {
    expression: `(() => { const out = {}; const walk = (dir) => { for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue; const p = dir + "/" + name; const st = FS.stat(p);
      if (FS.isDir(st.mode)) { walk(p); continue; } let h = 0x811c9dc5; for (const b of FS.readFile(p)) h = Math.imul(h ^ b, 0x1000193) >>> 0;
      out[p] = st.size + " bytes, fnv " + h.toString(16); } }; walk(ENV.HALVEX_DATA_DIR); return JSON.stringify(out); })()`,
    returnByValue: true,
  });
  return JSON.parse(r.result.value);
};

const runToFrames = async (hold) => {
  let stats = null;
  let held = false;
  while (!failed) {
    const r = await send("Runtime.evaluate", {
      expression: "typeof Module !== 'undefined' && Module.halvexStats ? JSON.stringify(Module.halvexStats) : null",
      returnByValue: true,
    });
    stats = r.result.value ? JSON.parse(r.result.value) : null;
    if (stats && stats.frames >= wantFrames) {
      break;
    }
    if (stats && stats.frames > 0 && hold && !held) {
      held = true;
      await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 206, y: 457, id: 1 }] });
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return stats;
};

let stats = await runToFrames(mode === "hold");
if (!failed && mode === "reload") {
  // Lets the write-back after the last change finish before the page goes.
  await new Promise((ok) => setTimeout(ok, 1000));
  const before = await listDataDir();
  await send("Page.reload", { ignoreCache: false });
  await new Promise((ok) => setTimeout(ok, 200));
  stats = await runToFrames(false);
  const after = await listDataDir();
  for (const [file, size] of Object.entries(before)) {
    console.log(`data ${file}: ${size} before the reload, ${after[file] ?? "missing"} after`);
    if (!(file in after)) {
      failed = true;
    }
  }
  if (Object.keys(before).length === 0) {
    console.error("page-check: the data folder is empty");
    failed = true;
  }
}
if (failed) {
  finish(1);
}
const picture = await send("Page.captureScreenshot", { format: "png" });
fs.writeFileSync(shot, Buffer.from(picture.data, "base64"));

const costs = [...stats.costs].sort((a, b) => a - b);
const at = (q) => costs[Math.min(costs.length - 1, Math.floor(q * costs.length))];
const base = page.replace(/\.html$/, "");
let raw = 0;
let gzip = 0;
for (const ext of [".html", ".js", ".wasm", ".data"]) {
  const file = path.join(root, base + ext);
  if (fs.existsSync(file)) {
    const bytes = fs.readFileSync(file);
    raw += bytes.length;
    gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`size ${base + ext}: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} gzip`);
  }
}
console.log(`download: ${(raw / 1048576).toFixed(1)} MiB, ${(gzip / 1048576).toFixed(1)} MiB gzip`);
console.log(`first frame: ${stats.firstFrameMs.toFixed(0)} ms after navigation`);
console.log(`frame cost over ${costs.length} frames: median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms`);
console.log(`screenshot: ${shot}`);
clearTimeout(timer);
finish(0);
