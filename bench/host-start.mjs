// Start of the host process to the interface's first paint, and resident
// memory of the host's processes once the interface has loaded.
// Run on a display: e2e/host/desktop-session.sh node bench/host-start.mjs [runs]
import { readdirSync, readFileSync } from "node:fs";
import { launchHost, sleep, waitFor } from "../e2e/host/support.mjs";

const runs = Number(process.argv[2] ?? 5);
// The host's own process is judged by both resident (RSS, which counts every
// shared library page it touched, WebKit and Mesa's LLVM included) and
// proportional (PSS, shared pages split between the processes using them) size.
// Also shown, not judged: its private memory (USS, the pages no other process
// maps) and how much of its RSS is file-backed (mostly shared library pages).
const targets = { firstPaintMs: 1000, hostRssMb: 80, hostPssMb: 80 };

// A "Field:   N kB" line of /proc/PID/FILE, 0 when absent or unreadable.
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
const statusKb = (pid, field) => procKb(pid, "status", field);
const rollupKb = (pid, field) => procKb(pid, "smaps_rollup", field);
const pssKb = (pid) => rollupKb(pid, "Pss");
const ussKb = (pid) => rollupKb(pid, "Private_Clean") + rollupKb(pid, "Private_Dirty");

// The process and every process below it (WebKit's web and network processes).
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), Number(fields[1]));
    } catch {}
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const results = [];
for (let run = 0; run < runs; run++) {
  const host = await launchHost();
  try {
    const timing = await waitFor(
      () =>
        host.driver.executeScript(`
          if (document.readyState !== "complete") return null;
          const paints = performance.getEntriesByType("paint");
          const paint = paints.find((e) => e.name === "first-contentful-paint") ?? paints.find((e) => e.name === "first-paint");
          return paint ? { name: paint.name, at: performance.timeOrigin + paint.startTime, origin: performance.timeOrigin } : null;`),
      { timeout: 20000, what: "the first paint" },
    );
    await sleep(1500); // let the interface settle before reading memory
    const tree = processTree(host.pid);
    const rss = tree.map((pid) => statusKb(pid, "VmRSS"));
    const result = {
      paint: timing.name,
      navigationStartMs: Math.round(timing.origin - host.startedAt),
      firstPaintMs: Math.round(timing.at - host.startedAt),
      hostRssMb: +(rss[0] / 1024).toFixed(1),
      hostPssMb: +(pssKb(host.pid) / 1024).toFixed(1),
      hostUssMb: +(ussKb(host.pid) / 1024).toFixed(1),
      hostRssFileMb: +(statusKb(host.pid, "RssFile") / 1024).toFixed(1),
      totalRssMb: +(rss.reduce((a, b) => a + b, 0) / 1024).toFixed(1),
      totalPssMb: +(tree.map(pssKb).reduce((a, b) => a + b, 0) / 1024).toFixed(1),
      processes: tree.length,
    };
    results.push(result);
    console.log(`run ${run + 1}: ${JSON.stringify(result)}`);
  } finally {
    await host.stop();
  }
}

const summary = {
  runs,
  navigationStartMs: median(results.map((r) => r.navigationStartMs)),
  firstPaintMs: median(results.map((r) => r.firstPaintMs)),
  hostRssMb: median(results.map((r) => r.hostRssMb)),
  hostPssMb: median(results.map((r) => r.hostPssMb)),
  hostUssMb: median(results.map((r) => r.hostUssMb)),
  hostRssFileMb: median(results.map((r) => r.hostRssFileMb)),
  totalRssMb: median(results.map((r) => r.totalRssMb)),
  totalPssMb: median(results.map((r) => r.totalPssMb)),
};
console.log(`median: ${JSON.stringify(summary)}`);
for (const [key, limit] of Object.entries(targets)) {
  console.log(`${summary[key] <= limit ? "MET " : "MISS"} ${key} ${summary[key]} (target ${limit})`);
}
