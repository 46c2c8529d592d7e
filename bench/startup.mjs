// Start-up of the till, side by side: the host window and the same interface in Chromium's app
// mode (served on loopback), started alternately on a fresh profile each time, in one run.
//
// For each start: the first paint the page itself records (paint timing), the time its content is
// on screen (the X pixels of the window, watched through XDamage by pixwatch), whether the window
// was ever shown blank, and after the page has settled the PSS and RSS of every process of it.
// Then the sizes of the first script and of the whole interface.
//
// Run on a display with a window manager:
//   e2e/host/desktop-session.sh node bench/startup.mjs [runs]
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { Builder } from "selenium-webdriver";
import {
  freePort,
  hostBinary,
  packedDistDir,
  removeFolder,
  repoRoot,
  sleep,
  waitFor,
} from "../e2e/host/support.mjs";
import { describeSizes, interfaceSizes, limits } from "../scripts/interface-size.mjs";
import { buildCHelper } from "./c-helper.mjs";

const runs = Number(process.argv[2] ?? process.env.BENCH_RUNS ?? 7);
// BENCH_ONLY=host (or chromium) measures one side alone, for quick comparisons while working.
const contenders = new Set(process.env.BENCH_ONLY ? [process.env.BENCH_ONLY] : ["host", "chromium"]);
const chromiumPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";
const dist = packedDistDir();
// A window whose content area holds at least this many colours shows the page: the sign-in
// screen's anti-aliased text gives the watcher's cap (256), a plain background one, and the
// host's start-up mark (a short grey word) under fifty.
const CONTENT_COLOURS = 96;
// At most this many colours: nothing drawn (a plain fill).
const BLANK_COLOURS = 1;
const SETTLE_MS = 2000;
const targets = {
  contentMedianMs: 900,
  hostPssMb: 80,
  totalPssMb: 250,
  ...limits,
};

// ---- the pixel watcher ---------------------------------------------------------------------

const buildPixwatch = () => buildCHelper("pixwatch", ["-lX11", "-lXdamage"]);

// Events of pixwatch: { t, kind: "map"|"colors"|"unmap", window, colours }.
function startPixwatch() {
  const child = spawn(buildPixwatch(), [], { stdio: ["ignore", "pipe", "inherit"] });
  const events = [];
  let buffer = "";
  let ready;
  const isReady = new Promise((resolve) => {
    ready = resolve;
  });
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let newline = buffer.indexOf("\n");
    while (newline >= 0) {
      const [t, kind, window, colours] = buffer.slice(0, newline).split(" ");
      buffer = buffer.slice(newline + 1);
      if (kind === "ready") ready();
      else events.push({ t: Number(t), kind, window, colours: Number(colours) });
      newline = buffer.indexOf("\n");
    }
  });
  return { events, ready: isReady, stop: () => child.kill("SIGTERM") };
}

// The first window mapped since `since`, when its content first showed, and whether any
// frame before that was blank.
async function watchWindow(watcher, since, what) {
  const mapped = await waitFor(() => watcher.events.find((e) => e.kind === "map" && e.t >= since), {
    timeout: 20000,
    interval: 10,
    what: `the ${what} window`,
  });
  // X reuses window ids: only reports since this window's map count.
  const frames = () =>
    watcher.events.filter((e) => e.kind === "colors" && e.window === mapped.window && e.t >= mapped.t);
  const content = await waitFor(() => frames().find((e) => e.colours >= CONTENT_COLOURS), {
    timeout: 20000,
    interval: 10,
    what: `the ${what} content`,
  });
  // How long the window showed a plain fill before its content: from each blank frame to the
  // next frame that differs.
  const before = frames().filter((e) => e.t <= content.t);
  let blankMs = 0;
  for (let i = 0; i + 1 < before.length; i++)
    if (before[i].colours <= BLANK_COLOURS) blankMs += before[i + 1].t - before[i].t;
  return {
    window: mapped.window,
    mapMs: mapped.t - since,
    contentMs: content.t - since,
    blankMs,
    // Something short of the content (a start-up mark) shown before it.
    markShown: before.some((e) => e.colours > BLANK_COLOURS && e.colours < CONTENT_COLOURS),
  };
}

// ---- memory --------------------------------------------------------------------------------

function procKb(pid, file, field) {
  try {
    const match = readFileSync(`/proc/${pid}/${file}`, "utf8").match(
      new RegExp(`^${field}:\\s+(\\d+) kB`, "m"),
    );
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  return tree;
}

// A short name for what a process is: WebKit's helpers by command, Chromium's by --type.
function role(pid, rootPid) {
  let args = [];
  try {
    // Chromium rewrites its command line into one space-separated argument.
    args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0 ]/);
  } catch {}
  const type = args.find((a) => a.startsWith("--type="))?.slice(7);
  if (type) {
    const sub = args
      .find((a) => a.startsWith("--utility-sub-type="))
      ?.split(".")
      .pop();
    return sub ? `${type}:${sub}` : type;
  }
  if (pid === rootPid) return path.basename(args[0] || "main");
  return path.basename(args[0] || String(pid));
}

// Whether a process has loaded a GL driver (Mesa's software renderer brings LLVM along).
function loadsGl(pid) {
  try {
    return /libEGL_mesa|libGLX_mesa|libgallium|swrast_dri|libLLVM/.test(
      readFileSync(`/proc/${pid}/maps`, "utf8"),
    );
  } catch {
    return false;
  }
}

// { processes: [{ role, pssMb, rssMb, gl }], pssMb, rssMb }.
function memoryOf(rootPid) {
  const processes = processTree(rootPid)
    .map((pid) => ({
      role: role(pid, rootPid),
      pssMb: procKb(pid, "smaps_rollup", "Pss") / 1024,
      rssMb: procKb(pid, "status", "VmRSS") / 1024,
      gl: loadsGl(pid),
    }))
    .filter((p) => p.rssMb > 0);
  return {
    processes,
    pssMb: processes.reduce((a, p) => a + p.pssMb, 0),
    rssMb: processes.reduce((a, p) => a + p.rssMb, 0),
  };
}

// ---- the two contenders --------------------------------------------------------------------

function exitOf(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once("exit", () => resolve());
  });
}

async function stopAll(children) {
  for (const child of children)
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  await Promise.race([Promise.all(children.map(exitOf)), sleep(5000)]);
}

// The host as a till starts it, plus its inspector address so that the page's paint timing can be
// read once everything is measured.
async function startHost(watcher) {
  const home = mkdtempSync(path.join(tmpdir(), "brunora-bench-"));
  const inspectorPort = await freePort();
  const startedAt = Date.now();
  const host = spawn(hostBinary, ["--automation"], {
    env: {
      ...process.env,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    },
    stdio: "ignore",
  });
  const children = [host];
  try {
    const screen = await watchWindow(watcher, startedAt, "host");
    await sleep(SETTLE_MS);
    const memory = memoryOf(host.pid);
    const driverPort = await freePort();
    children.push(
      spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
        stdio: "ignore",
      }),
    );
    const driver = await waitFor(
      () =>
        new Builder()
          .usingServer(`http://127.0.0.1:${driverPort}`)
          .withCapabilities({ browserName: "brunora-till" })
          .build()
          .catch(() => null),
      { timeout: 15000, interval: 100, what: "a WebDriver session" },
    );
    const paint = await driver.executeScript(paintScript);
    await driver.quit().catch(() => {});
    return { ...screen, firstPaintMs: paint.at - startedAt, steps: stepsOf(paint, startedAt), memory };
  } finally {
    await stopAll(children);
    await removeFolder(home);
  }
}

// The page's own steps, as absolute times: its navigation's start, the first script received,
// that script run (DOMContentLoaded follows module scripts) and the first paint.
const paintScript = `
  const paints = performance.getEntriesByType("paint");
  const paint = paints.find((e) => e.name === "first-contentful-paint") ?? paints.find((e) => e.name === "first-paint");
  const origin = performance.timeOrigin;
  const nav = performance.getEntriesByType("navigation")[0];
  const script = performance.getEntriesByType("resource").find((e) => /\\/assets\\/index-[^/]*\\.js/.test(e.name));
  return {
    at: paint ? origin + paint.startTime : NaN,
    steps: {
      navigation: origin,
      script: script?.responseEnd > 0 ? origin + script.responseEnd : NaN,
      ran: nav ? origin + nav.domContentLoadedEventEnd : NaN,
    },
  };`;

// (A step the page could not time comes back through WebDriver as null.)
const stepsOf = (paint, startedAt) =>
  Object.fromEntries(
    Object.entries(paint.steps ?? {}).map(([step, at]) => [
      step,
      typeof at === "number" ? at - startedAt : NaN,
    ]),
  );

async function startChromium(watcher, address) {
  const profile = mkdtempSync(path.join(tmpdir(), "brunora-bench-chromium-"));
  const debugPort = await freePort();
  const startedAt = Date.now();
  const browser = spawn(
    chromiumPath,
    [
      `--app=${address}`,
      `--user-data-dir=${profile}`,
      "--window-size=1280,800",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--password-store=basic",
      "--no-sandbox",
      `--remote-debugging-port=${debugPort}`,
    ],
    { stdio: "ignore" },
  );
  try {
    const screen = await watchWindow(watcher, startedAt, "Chromium");
    await sleep(SETTLE_MS);
    const memory = memoryOf(browser.pid);
    const cdp = await chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`);
    const page = cdp
      .contexts()[0]
      .pages()
      .find((p) => p.url().startsWith(address));
    const paint = await page.evaluate(`(() => {${paintScript}})()`);
    await cdp.close().catch(() => {});
    return { ...screen, firstPaintMs: paint.at - startedAt, steps: stepsOf(paint, startedAt), memory };
  } finally {
    await stopAll([browser]);
    await removeFolder(profile);
  }
}

// ---- report --------------------------------------------------------------------------------

const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const spread = (values) => {
  const s = sorted(values);
  return `${fmt(s[0])} / ${fmt(median(values))} / ${fmt(s[s.length - 1])}`;
};
const fmt = (n) => (Number.isFinite(n) ? n.toFixed(0).padStart(5) : "  n/a");
const mb = (n) => n.toFixed(1).padStart(6);

function memoryTable(name, results) {
  const roles = new Map();
  for (const r of results) {
    const perRun = new Map();
    for (const p of r.memory.processes) {
      const sum = perRun.get(p.role) ?? { count: 0, pssMb: 0, rssMb: 0, gl: false };
      perRun.set(p.role, {
        count: sum.count + 1,
        pssMb: sum.pssMb + p.pssMb,
        rssMb: sum.rssMb + p.rssMb,
        gl: sum.gl || p.gl,
      });
    }
    for (const [key, value] of perRun) roles.set(key, [...(roles.get(key) ?? []), value]);
  }
  console.log(`  ${name}: memory after load, median of the runs (MB)`);
  console.log(`    ${"process".padEnd(28)}   PSS     RSS  GL driver loaded`);
  for (const [key, values] of [...roles].sort()) {
    const count = Math.max(...values.map((v) => v.count));
    const label = count > 1 ? `${key} (x${count})` : key;
    const gl = values.filter((v) => v.gl).length;
    console.log(
      `    ${label.padEnd(28)} ${mb(median(values.map((v) => v.pssMb)))}  ${mb(median(values.map((v) => v.rssMb)))}  ${gl ? `yes (${gl}/${values.length} runs)` : "no"}`,
    );
  }
  console.log(
    `    ${"all processes".padEnd(28)} ${mb(median(results.map((r) => r.memory.pssMb)))}  ${mb(median(results.map((r) => r.memory.rssMb)))}`,
  );
}

console.log(`== start-up side by side: the host window and Chromium's app mode, ${runs} runs each`);
const watcher = startPixwatch();
await watcher.ready;
const server = spawn(
  process.execPath,
  [path.join(repoRoot, "scripts/serve.mjs"), dist, String(await freePort())],
  {
    stdio: ["ignore", "pipe", "inherit"],
  },
);
const address = await new Promise((resolve) => {
  server.stdout.on("data", (chunk) => {
    const found = String(chunk).match(/http:\/\/[^\s]+/);
    if (found) resolve(found[0]);
  });
});

const results = { host: [], chromium: [] };
try {
  // Interleaved, first one then the other, swapping who goes first each run.
  for (let run = 0; run < runs; run++) {
    const order = (run % 2 === 0 ? ["host", "chromium"] : ["chromium", "host"]).filter((who) =>
      contenders.has(who),
    );
    for (const who of order) {
      const result = who === "host" ? await startHost(watcher) : await startChromium(watcher, address);
      results[who].push(result);
      console.log(
        `run ${run + 1} ${who.padEnd(8)} map ${fmt(result.mapMs)} ms  first paint ${fmt(result.firstPaintMs)} ms  content ${fmt(result.contentMs)} ms  blank ${fmt(result.blankMs)} ms  PSS ${mb(result.memory.pssMb)} MB  RSS ${mb(result.memory.rssMb)} MB`,
      );
      await sleep(1500); // WebKit's and Chromium's helpers linger a moment after the exit
    }
  }
  const serverMemory = memoryOf(server.pid);

  console.log(
    `\nload average of the machine at the end: ${loadavg()
      .map((l) => l.toFixed(1))
      .join(" ")}`,
  );
  console.log(`start-up over ${runs} runs each (min / median / max, ms from process start)`);
  console.log(
    `  ${"".padEnd(10)} ${"window mapped".padEnd(20)} ${"first paint".padEnd(20)} content on screen`,
  );
  for (const who of contenders) {
    const r = results[who];
    console.log(
      `  ${who.padEnd(10)} ${spread(r.map((x) => x.mapMs)).padEnd(20)} ${spread(r.map((x) => x.firstPaintMs)).padEnd(20)} ${spread(r.map((x) => x.contentMs))}`,
    );
  }
  console.log(
    "  page steps, median ms from process start: navigation start, first script received, script run",
  );
  for (const who of contenders) {
    const r = results[who];
    const step = (name) => fmt(median(r.map((x) => x.steps?.[name] ?? NaN)));
    console.log(`  ${who.padEnd(10)} ${step("navigation")} / ${step("script")} / ${step("ran")}`);
  }
  for (const who of contenders)
    console.log(
      `  ${who}: blank window before the content, per run (ms): ${results[who].map((r) => Math.round(r.blankMs)).join(" ")}`,
    );
  console.log();
  for (const who of contenders) memoryTable(who, results[who]);
  console.log(
    `  chromium's static server (not counted above): PSS ${mb(serverMemory.pssMb)}  RSS ${mb(serverMemory.rssMb)}`,
  );

  const sizes = interfaceSizes(dist);
  console.log(`\ninterface (${dist})`);
  for (const line of describeSizes(sizes).lines) console.log(`  ${line}`);

  const hostContent = Math.round(median(results.host.map((r) => r.contentMs)));
  const chromiumContent = Math.round(median(results.chromium.map((r) => r.contentMs)));
  const hostOwn = median(
    results.host.map((r) => r.memory.processes.find((p) => p.role === "brunora-till")?.pssMb ?? 0),
  );
  const checks = [
    [
      `host content on screen, median ${hostContent} ms (target ${targets.contentMedianMs})`,
      hostContent <= targets.contentMedianMs,
    ],
    [`host ahead of chromium (${hostContent} vs ${chromiumContent} ms)`, hostContent < chromiumContent],
    // Under load the watcher itself lags, so the blank time above is an upper bound; what is
    // checked is that the first frame drawn is the start-up mark, in every run.
    [`host window shows its start-up mark before the content`, results.host.every((r) => r.markShown)],
    [`host process PSS ${hostOwn.toFixed(1)} MB (target ${targets.hostPssMb})`, hostOwn <= targets.hostPssMb],
    [
      `all host processes PSS ${median(results.host.map((r) => r.memory.pssMb)).toFixed(1)} MB (target ${targets.totalPssMb})`,
      median(results.host.map((r) => r.memory.pssMb)) <= targets.totalPssMb,
    ],
    [
      `first script ${sizes.firstScriptKb.toFixed(1)} KB (target ${targets.firstScriptKb})`,
      sizes.firstScriptKb < targets.firstScriptKb,
    ],
    [
      `first script Brotli ${sizes.firstScriptBrotliKb.toFixed(1)} KB (target ${targets.firstScriptBrotliKb})`,
      sizes.firstScriptBrotliKb < targets.firstScriptBrotliKb,
    ],
    [
      `whole interface ${sizes.wholeInterfaceKb.toFixed(1)} KB (target ${targets.wholeInterfaceKb})`,
      sizes.wholeInterfaceKb < targets.wholeInterfaceKb,
    ],
  ];
  console.log();
  for (const [text, met] of checks) console.log(`${met ? "MET " : "MISS"} ${text}`);
} finally {
  server.kill("SIGTERM");
  watcher.stop();
}
