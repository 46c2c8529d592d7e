// Launching and driving the real host window in tests.
//
// The host is started by the test itself (so its exit code and process id are
// known) with the automation switch and a WebKit inspector address; a
// WebKitWebDriver connected to that address gives a selenium session on the
// window's web view. Every launch gets its own profile folders unless told
// otherwise. Needs a display (see desktop-session.sh).
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import net from "node:net";
import { availableParallelism, tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, By } from "selenium-webdriver";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const buildDir = path.resolve(repoRoot, process.env.BUILD_DIR ?? "build");
export const hostBinary = path.join(buildDir, "src/brunora-till");
// The host with the interface built for the end-to-end back-end packed in (scripts/test.sh).
export const e2eHostBinary = path.join(buildDir, "src/brunora-till-e2e");
export const windowTitle = "Brunora \u2014 Caisse";

// The interface folder the build packed (BRUNORA_DIST_DIR of the build's cache).
export function packedDistDir() {
  try {
    const cache = readFileSync(path.join(buildDir, "CMakeCache.txt"), "utf8");
    const match = cache.match(/^BRUNORA_DIST_DIR:PATH=(.*)$/m);
    if (match) return match[1].trim();
  } catch {}
  return path.join(repoRoot, "dist");
}
export const origin = "brunora://localhost";

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Removes a temporary folder that WebKit's helper processes, which outlive the
// host by a moment, may still be writing into.
export async function removeFolder(folder) {
  for (let attempt = 0; attempt < 20; attempt++) {
    try {
      rmSync(folder, { recursive: true, force: true });
      return;
    } catch {
      await sleep(250);
    }
  }
}

// Polls `probe` until it answers something truthy; answers that value.
export async function waitFor(probe, { timeout = 10000, interval = 100, what = "condition" } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

const quoted = (text) => (text.includes('"') ? `'${text}'` : `"${text}"`);
export const byTestId = (id) => By.css(`[data-testid=${quoted(id)}]`);
/** The innermost element under the scope with that whole text (a click lands on the text itself). */
export const byText = (text) =>
  By.xpath(`.//*[normalize-space(.)=${quoted(text)} and not(*[normalize-space(.)=${quoted(text)}])]`);

/**
 * Waits for the first element under `scope` (a session or an element) that the locator finds on
 * screen and that takes presses: a control still refusing them (`aria-disabled`, as the sign-in's
 * buttons are for a moment after the screen appears) is waited for as a person waits for it.
 */
export function shownElement(scope, locator, what, { timeout = 20000 } = {}) {
  return waitFor(
    async () => {
      for (const element of await scope.findElements(locator).catch(() => [])) {
        if (!(await element.isDisplayed().catch(() => false))) continue;
        if ((await element.getAttribute("aria-disabled").catch(() => null)) === "true") continue;
        return element;
      }
      return null;
    },
    { timeout, what },
  );
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

function exitOf(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null)
      resolve({ code: child.exitCode, signal: child.signalCode });
    else child.once("exit", (code, signal) => resolve({ code, signal }));
  });
}

/**
 * Starts the host and a WebDriver session on its window.
 * options.env: extra environment for the host (e.g. CUPS_SERVER);
 * options.profile: an existing folder for XDG_DATA_HOME/XDG_CACHE_HOME (kept afterwards);
 * options.args: further command-line arguments (the host ignores them);
 * options.binary: another build of the host (e.g. e2eHostBinary).
 * Answers { driver, driverUrl, process, pid, startedAt, exited, stderr(), invoke(), stop() }
 * (driverUrl: the WebDriver's address, for a new session once the page's process has ended).
 */
export async function launchHost({ env = {}, profile, args = [], binary = hostBinary } = {}) {
  const home = profile ?? mkdtempSync(path.join(tmpdir(), "brunora-host-"));
  const inspectorPort = await freePort();
  const startedAt = Date.now();
  const host = spawn(binary, ["--automation", ...args], {
    env: {
      ...process.env,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      ...env,
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  host.stderr.on("data", (chunk) => {
    stderr += chunk;
  });
  const exited = exitOf(host);
  const processes = [host];
  let session;
  let driverUrl;

  const stop = async () => {
    await session?.quit().catch(() => {});
    for (const child of processes) {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
    }
    await Promise.race([Promise.all(processes.map(exitOf)), sleep(5000)]);
    if (!profile) await removeFolder(home);
  };

  try {
    await waitFor(() => canConnect(inspectorPort), {
      timeout: 15000,
      interval: 50,
      what: "the host's inspector",
    });
    const driverPort = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
      stdio: "ignore",
    });
    processes.push(driver);
    await waitFor(() => canConnect(driverPort), { timeout: 10000, interval: 50, what: "WebKitWebDriver" });
    driverUrl = `http://127.0.0.1:${driverPort}`;
    session = await new Builder()
      .usingServer(driverUrl)
      .withCapabilities({ browserName: "brunora-till" })
      .build();
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\nhost stderr:\n${stderr}`);
  }
  return {
    driver: session,
    driverUrl,
    process: host,
    pid: host.pid,
    startedAt,
    exited,
    stderr: () => stderr,
    invoke: (command, args) => invoke(session, command, args),
    stop,
  };
}

/**
 * Calls a host command from the page, as the interface does.
 * Answers { ok: true, value } or { ok: false, error, type } (type: typeof the rejection).
 */
export function invoke(driver, command, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__BRUNORA_INTERNALS__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error, type: typeof error }),
     );`,
    command,
    args,
  );
}

function xwindow(...args) {
  return spawnSync(path.join(buildDir, "src/brunora-xwindow"), args, { encoding: "utf8" });
}

// The top-level X window with that title: { id, width, height, minWidth, minHeight }, or null.
export function findWindow(title = windowTitle) {
  const result = xwindow("find", title);
  return result.status === 0 ? JSON.parse(result.stdout) : null;
}

// What the window shows: { viewable, colours (distinct, up to 256), dominant ("#rrggbb") }.
export function windowPixels(id) {
  const result = xwindow("pixels", String(id));
  if (result.status !== 0) throw new Error(`could not read window ${id}: ${result.stderr}`);
  return JSON.parse(result.stdout);
}

// Asks the window to close, as its title bar's close button does.
export function closeWindow(id) {
  const result = xwindow("close", String(id));
  if (result.status !== 0) throw new Error(`could not close window ${id}: ${result.stderr}`);
}

/**
 * A fake org.freedesktop.Notifications on the session bus of the tests.
 * Answers { shown: [{app, summary, body}], next(timeout), stop() }.
 */
export async function startNotificationServer() {
  const child = spawn(path.join(buildDir, "src/fake-notification-server"), [], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const shown = [];
  let ready;
  const isReady = new Promise((resolve) => {
    ready = resolve;
  });
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let newline = buffer.indexOf("\n");
    while (newline >= 0) {
      const line = JSON.parse(buffer.slice(0, newline));
      buffer = buffer.slice(newline + 1);
      if (line.ready) ready();
      else shown.push(line);
      newline = buffer.indexOf("\n");
    }
  });
  await Promise.race([
    isReady,
    exitOf(child).then(() => {
      throw new Error("the fake notification server stopped (is there a session bus?)");
    }),
    sleep(5000).then(() => {
      throw new Error("the fake notification server did not start");
    }),
  ]);
  return {
    shown,
    next: (count = 1, timeout = 5000) =>
      waitFor(() => shown.length >= count && shown[count - 1], { timeout, what: "a notification" }),
    stop: async () => {
      child.kill("SIGTERM");
      await exitOf(child);
    },
  };
}

/**
 * Clicks and types through the display's test extension (XTest), as a keyboard, a card scanner, a
 * mouse and an on-screen keyboard do: the window gets the events from the X server, not from
 * WebDriver. Steps (see src/tools/xtype.cpp): ["click", x, y] (window coordinates; a negative y is
 * the title bar), ["button", b, x, y], ["chord", b, x, y], ["type", msPerKey, text],
 * ["keys", msPerKey, ...keysyms], ["osk", screenX, screenY], ["wait", ms]. Resolves once all were
 * sent; with `times`, to the wall-clock time (ms) each key press was sent.
 */
export function throughDisplay(windowId, steps, { times = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(
      path.join(buildDir, "src/brunora-xtype"),
      [...(times ? ["--times"] : []), String(windowId), ...steps.flat().map(String)],
      {
        stdio: ["ignore", "pipe", "pipe"],
      },
    );
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (chunk) => {
      stdout += chunk;
    });
    child.stderr.on("data", (chunk) => {
      stderr += chunk;
    });
    child.once("error", reject);
    child.once("exit", (code) =>
      code === 0
        ? resolve(times ? stdout.split("\n").filter(Boolean).map(Number) : undefined)
        : reject(new Error(`brunora-xtype failed: ${stderr}`)),
    );
  });
}

/** Sets the display's keyboard layout (`setxkbmap` arguments), as a French till's is: ["fr", "-option", "compose:ralt"]. */
export function keyboardLayout(...args) {
  const result = spawnSync("setxkbmap", ["-option", "", ...args], { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`setxkbmap ${args.join(" ")} failed: ${result.stderr}`);
}

/** The window coordinates of an element's centre, once it is scrolled into view. */
export async function centreOf(driver, element) {
  return driver.executeScript(
    `const element = arguments[0];
     element.scrollIntoView({ block: "center" });
     const box = element.getBoundingClientRect();
     return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
    element,
  );
}

// The first two processors this process may run on ("2,3" under `taskset -c 2,3`), so the host and
// the busy loops stay where the tests were put rather than on processors given to other work.
function allowedProcessors() {
  try {
    const status = readFileSync("/proc/self/status", "utf8");
    const list = status.match(/^Cpus_allowed_list:\s*(.+)$/m)?.[1] ?? "";
    return list.split(",").flatMap((range) => {
      const [from, to = from] = range.split("-").map(Number);
      return Array.from({ length: to - from + 1 }, (_, i) => from + i);
    });
  } catch {
    return [];
  }
}
const allowed = allowedProcessors();
const twoProcessors =
  allowed.length > 0 ? allowed.slice(0, 2).join(",") : availableParallelism() >= 2 ? "0,1" : "0";

/** Keeps the host and every process it started (the page's) on two processors, as a CI machine has. */
export function pinToTwoProcessors(hostPid) {
  for (const pid of [hostPid, ...descendantsOf(hostPid)])
    spawnSync("taskset", ["-a", "-p", "-c", twoProcessors, String(pid)], { stdio: "ignore" });
}

/**
 * The processor as loaded as a CI machine's two cores: the host is kept on two processors
 * (pinToTwoProcessors), where as many busy loops run beside it. Answers stop().
 */
export function loadTwoProcessors(hostPid) {
  pinToTwoProcessors(hostPid);
  const loops = twoProcessors
    .split(",")
    .map(() =>
      spawn("taskset", ["-c", twoProcessors, process.execPath, "-e", "for (;;) {}"], { stdio: "ignore" }),
    );
  return async () => {
    for (const loop of loops) loop.kill("SIGKILL");
    await Promise.all(loops.map(exitOf));
  };
}

function descendantsOf(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {}
  }
  const found = [];
  const visit = (at) => {
    for (const child of children.get(at) ?? []) {
      found.push(child);
      visit(child);
    }
  };
  visit(pid);
  return found;
}
