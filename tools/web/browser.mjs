// Headless Chromium driven through the DevTools protocol, shared by the page checks: started in a
// fresh profile (removed when it ends), one page, a phone's screen, commands and events.
// Chromium is found on PATH (or HALVEX_CHROMIUM).

import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// A phone held upright: 412x915 CSS pixels at 2.6 device pixels each, touch on.
export const phone = { width: 412, height: 915, deviceScaleFactor: 2.6 };

// Starts the browser and opens its page's DevTools session, over the pipe Chromium offers
// (--remote-debugging-pipe: JSON messages ended by a NUL byte, its fd 3 in and fd 4 out), which
// needs no WebSocket in node. `onEvent(method, params)` sees every event of the page; console lines
// and uncaught exceptions are printed (and the latter noted in `browser.failures`).
export async function startBrowser(onEvent = () => {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "halvex-page-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
    "--autoplay-policy=no-user-gesture-required", `--user-data-dir=${profile}`, "--remote-debugging-pipe",
  ];
  // Chromium refuses to start as root with its sandbox on; users run it with the sandbox.
  if (process.getuid?.() === 0) {
    args.push("--no-sandbox");
  }
  // In a process group of its own, so that its helper processes end with it.
  const child = spawn(process.env.HALVEX_CHROMIUM || "chromium", [...args, "about:blank"], {
    stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"],
    detached: true,
  });
  const browser = { failures: [], consoleLines: [] };
  let nextId = 1;
  let session = null;
  const pending = new Map();
  let ended = null;
  const stop = (why) => {
    ended ??= why;
    for (const settle of pending.values()) {
      settle({ error: { message: ended } });
    }
    pending.clear();
  };
  let exited = false;
  const gone = [];
  const onGone = (why) => {
    exited = true;
    stop(why);
    gone.splice(0).forEach((then) => then());
  };
  child.once("error", (error) => onGone(`chromium did not start (${error.message}): is the chromium package ` +
    "installed? HALVEX_CHROMIUM names another browser"));
  child.once("exit", (code) => onGone(`chromium stopped (${code})`));
  let input = Buffer.alloc(0);
  child.stdio[4].on("data", (chunk) => {
    input = Buffer.concat([input, chunk]);
    for (let end = input.indexOf(0); end >= 0; end = input.indexOf(0)) {
      const msg = JSON.parse(input.subarray(0, end).toString("utf8"));
      input = input.subarray(end + 1);
      if (msg.id && pending.has(msg.id)) {
        pending.get(msg.id)(msg);
        pending.delete(msg.id);
      } else if (msg.sessionId === session) {
        receive(msg);
      }
    }
  });
  child.stdio[3].on("error", (error) => stop(`chromium stopped or did not start (its pipe: ${error.message})`));
  const receive = (msg) => {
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
  };
  // A command to the browser itself (`toBrowser`) or to its page.
  const command = (method, params, toBrowser) =>
    new Promise((ok, bad) => {
      if (ended) {
        bad(new Error(`${method}: ${ended}`));
        return;
      }
      const id = nextId++;
      pending.set(id, (msg) => (msg.error ? bad(new Error(`${method}: ${msg.error.message}`)) : ok(msg.result)));
      const msg = toBrowser ? { id, method, params } : { id, method, params, sessionId: session };
      child.stdio[3].write(JSON.stringify(msg) + "\0");
    });
  browser.send = (method, params = {}) => command(method, params, false);
  // The value of a JavaScript expression in the page (JSON-able), or undefined.
  browser.evaluate = async (expression) => {
    const r = await browser.send("Runtime.evaluate", { expression, returnByValue: true });
    return r.result.value;
  };
  // Resolves once Chromium and its helpers have exited and the profile is removed.
  browser.close = () =>
    new Promise((ok) => {
      const removeProfile = () => {
        try {
          fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
        } catch (error) {
          console.error(`the browser profile ${profile} is left behind: ${error.message}`);
        }
        ok();
      };
      if (exited) {
        removeProfile();
        return;
      }
      gone.push(removeProfile);
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        child.kill();
      }
    });
  try {
    // The page it opens with may come a moment after the browser answers.
    let page = null;
    for (const started = Date.now(); !page; await new Promise((ok) => setTimeout(ok, 50))) {
      page = (await command("Target.getTargets", {}, true)).targetInfos.find((t) => t.type === "page");
      if (!page && Date.now() - started > 30000) {
        throw new Error("chromium opened no page");
      }
    }
    session = (await command("Target.attachToTarget", { targetId: page.targetId, flatten: true }, true)).sessionId;
    await browser.send("Runtime.enable");
    await browser.send("Page.enable");
  } catch (error) {
    await browser.close();
    throw error;
  }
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
