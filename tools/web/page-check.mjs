// Opens a page of the browser build in headless Chromium at a phone's size and reports what a
// player would wait for: the download (raw and gzip), the time to the first frame and the cost
// of each frame; writes a screenshot.
//
//   node tools/web/page-check.mjs DIR PAGE.html SHOT.png [FRAMES] [hold]
//
// With "hold", a finger is put on the middle of the page after the first frame and kept there.
// With "reload", the page is reloaded once FRAMES frames were drawn (and the data folder written
// back), and run again to FRAMES frames: the data folder's files are listed before and after, and
// the check fails when one is missing after the reload. The screenshot is of the reloaded page.
// DIR is served on a free loopback port (tools/web/browser-test.mjs serves it from halvex-server).
// Exit code 0 when FRAMES frames (default 120) were drawn within 60 s, else 1.

import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import { emulatePhone, frameCost, pageStats, startBrowser } from "./browser.mjs";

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

const browser = await startBrowser();
const send = browser.send;
let failed = false;
const finish = async (code) => {
  server.close();
  await browser.close();
  process.exit(code);
};
const timer = setTimeout(() => {
  console.error("page-check: no answer within 60 s");
  finish(1);
}, 60000);

await emulatePhone(browser);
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
    stats = await pageStats(browser);
    if (stats && stats.frames >= wantFrames) {
      break;
    }
    if (stats && stats.frames > 0 && hold && !held) {
      held = true;
      await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 206, y: 457, id: 1 }] });
    }
    failed ||= browser.failures.length > 0;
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
  await finish(1);
}
const picture = await send("Page.captureScreenshot", { format: "png" });
fs.writeFileSync(shot, Buffer.from(picture.data, "base64"));

const cost = frameCost(stats.costs);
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
console.log(`frame cost over ${cost.frames} frames: median ${cost.median.toFixed(2)} ms, p99 ${cost.p99.toFixed(2)} ms`);
console.log(`screenshot: ${shot}`);
clearTimeout(timer);
await finish(0);
