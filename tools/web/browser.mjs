// Headless Chromium driven through the DevTools protocol, shared by the page checks: started in a
// fresh profile (removed when it ends), one page, a phone's screen, commands and events.
// Chromium is found on PATH (or HALVEX_CHROMIUM).

import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// A phone held upright: 412x915 CSS pixels at 2.6 device pixels each, touch on.
export const phone = { width: 412, height: 915, deviceScaleFactor: 2.6 };

// Starts the browser and opens its page's DevTools connection. `onEvent(method, params)` sees
// every event; console lines and uncaught exceptions are printed (and the latter noted in
// `browser.failures`).
export async function startBrowser(onEvent = () => {}) {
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
  const child = spawn(process.env.HALVEX_CHROMIUM || "chromium", [...args, "about:blank"], {
    stdio: "ignore",
    detached: true,
  });
  let spawnError = null;
  child.once("error", (error) => {
    spawnError = error;
  });
  const portFile = path.join(profile, "DevToolsActivePort");
  const started = Date.now();
  while (!fs.existsSync(portFile) || fs.readFileSync(portFile, "utf8").split("\n").length < 2) {
    if (spawnError || child.exitCode !== null || Date.now() - started > 30000) {
      fs.rmSync(profile, { recursive: true, force: true });
      throw new Error(`chromium did not start (${spawnError?.message ?? "no DevTools port"}): ` +
        "is the chromium package installed? HALVEX_CHROMIUM names another browser");
    }
    await new Promise((ok) => setTimeout(ok, 50));
  }
  const port = fs.readFileSync(portFile, "utf8").split("\n")[0];
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const target = targets.find((t) => t.type === "page");
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((ok) => ws.addEventListener("open", ok));

  const browser = { failures: [], consoleLines: [] };
  let nextId = 1;
  const pending = new Map();
  ws.addEventListener("message", (event) => {
    const msg = JSON.parse(event.data);
    if (msg.id && pending.has(msg.id)) {
      pending.get(msg.id)(msg);
      pending.delete(msg.id);
      return;
    }
    if (msg.method === "Runtime.consoleAPICalled") {
      const line = msg.params.args.map((a) => a.value ?? a.description).join(" ");
      browser.consoleLines.push(line);
      console.log("page: " + line);
    } else if (msg.method === "Runtime.exceptionThrown") {
      const d = msg.params.exceptionDetails;
      const text = d.text + " " + (d.exception?.description ?? "");
      console.error("page exception: " + text);
      browser.failures.push(text);
    }
    onEvent(msg.method, msg.params);
  });
  browser.send = (method, params = {}) =>
    new Promise((ok, bad) => {
      const id = nextId++;
      pending.set(id, (msg) => (msg.error ? bad(new Error(`${method}: ${msg.error.message}`)) : ok(msg.result)));
      ws.send(JSON.stringify({ id, method, params }));
    });
  // The value of a JavaScript expression in the page (JSON-able), or undefined.
  browser.evaluate = async (expression) => {
    const r = await browser.send("Runtime.evaluate", { expression, returnByValue: true });
    return r.result.value;
  };
  // Resolves once Chromium and its helpers have exited and the profile is removed.
  browser.close = () =>
    new Promise((ok) => {
      child.once("exit", () => {
        try {
          fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
        } catch (error) {
          console.error(`the browser profile ${profile} is left behind: ${error.message}`);
        }
        ok();
      });
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        child.kill();
      }
    });
  await browser.send("Runtime.enable");
  await browser.send("Page.enable");
  return browser;
}

// Makes the page a phone's: its size and pixel density, and touch instead of a mouse.
export async function emulatePhone(browser) {
  await browser.send("Emulation.setDeviceMetricsOverride", { ...phone, mobile: true });
  await browser.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
}

// The page's frame figures (pre.js): { firstFrameMs, frames, costs }, or null before the program runs.
export async function pageStats(browser) {
  const text = await browser.evaluate(
    "typeof Module !== 'undefined' && Module.halvexStats ? JSON.stringify(Module.halvexStats) : null");
  return text ? JSON.parse(text) : null;
}

// Median and 99th percentile of frame costs, in ms.
export function frameCost(costs) {
  const sorted = [...costs].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return { median: at(0.5), p99: at(0.99), frames: sorted.length };
}
