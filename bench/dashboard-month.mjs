// Benchmark of the dashboard's month view (a figure, not a pass/fail test): the local back-end holds
// DASHBOARD_BENCH_ORDERS orders (10 000 by default) spread over the current month; an administrator
// opens the dashboard in Chromium and chooses "Mois". Timed: from the press to the month's turnover
// on screen, which is the back-end's answer plus the figures, the best sellers and the chart worked
// out in the page and drawn. The back-end's answer alone is timed too. Target: under 500 ms together.
//
// Usage: node bench/dashboard-month.mjs [runs]. The interface is built for the bench's port first
// (DASHBOARD_BENCH_PORT, 18796 by default) into build/dist-bench-dashboard.
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { DEMO, startBackend } from "../e2e/support/backend.mjs";
import { openInterface } from "../e2e/support/browser.mjs";
import { apiLogin, openMoreTile } from "../e2e/support/session.mjs";

const repoRoot = resolve(fileURLToPath(new URL("..", import.meta.url)));
const PORT = Number(process.env.DASHBOARD_BENCH_PORT ?? 18796);
const ORDERS = Number(process.env.DASHBOARD_BENCH_ORDERS ?? 10_000);
const RUNS = Number(process.argv[2] ?? 7);
const TARGET_MS = 500;
const TIMEOUT = 60_000;
const buildDir = resolve(repoRoot, process.env.BUILD_DIR ?? "build", "dist-bench-dashboard");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

/** A month of sales: mostly paid, some split, some with billiard time, a few unpaid or cancelled. */
function orderOf(i, monthStart, now) {
  const span = Math.max(1, now.getTime() - monthStart.getTime() - 60_000);
  const createdAt = new Date(monthStart.getTime() + Math.floor((((i * 7919) % ORDERS) / ORDERS) * span));
  const types = ["ON_SITE", "ON_SITE", "TAKEAWAY", "DELIVERY"];
  const methods = ["CASH", "MVOLA", "ORANGE_MONEY", "CARD"];
  const items = [
    { menuItemId: "bench-complete", name: "Complète", price: 12000, quantity: 1 + (i % 3) },
    { menuItemId: "bench-coca", name: "Coca 33 cl", price: 3000, quantity: 1 + (i % 2) },
  ];
  if (i % 5 === 0) items.push({ name: "Table 1 — 1h", price: 10000, quantity: 1 });
  const total = items.reduce((sum, line) => sum + line.price * line.quantity, 0);
  const body = {
    organization: DEMO.organization,
    type: types[i % types.length],
    status: i % 50 === 0 ? "CANCELLED" : "DELIVERED",
    paymentStatus: i % 20 === 0 ? "UNPAID" : "PAID",
    createdAt: createdAt.toISOString(),
    customerName: `Client ${i}`,
    items,
  };
  if (body.paymentStatus === "PAID") {
    if (i % 7 === 0) {
      body.payments = [
        { method: "CASH", amount: total - 2000 },
        { method: "MVOLA", amount: 2000 },
      ];
    } else body.paymentMethod = methods[i % methods.length];
  }
  return body;
}

async function seed(backend) {
  const now = new Date();
  const monthStart = new Date(now.getFullYear(), now.getMonth(), 1);
  let next = 0;
  const worker = async () => {
    while (next < ORDERS) {
      const i = next++;
      await backend.control("POST", "/__test/orders", orderOf(i, monthStart, now));
    }
  };
  await Promise.all(Array.from({ length: 8 }, worker));
}

async function main() {
  execFileSync("npx", ["vite", "build", "--logLevel", "warn", "--outDir", buildDir, "--emptyOutDir"], {
    cwd: repoRoot,
    stdio: "inherit",
    env: { ...process.env, VITE_API_URL: `http://127.0.0.1:${PORT}/api` },
  });
  const backend = await startBackend({ port: PORT });
  let ui;
  try {
    await backend.reset("demo");
    const seededAt = Date.now();
    await seed(backend);
    console.log(`seeded ${ORDERS} orders over the month in ${Date.now() - seededAt} ms`);

    const now = new Date();
    const from = new Date(now.getFullYear(), now.getMonth(), 1).toISOString();
    const to = new Date(now.getFullYear(), now.getMonth() + 1, 0, 23, 59, 59, 999).toISOString();
    const token = await apiLogin(backend.apiUrl, DEMO.admin);
    const query = `${backend.apiUrl}/orders?from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
    const answerTimes = [];
    let loaded = 0;
    let bytes = 0;
    for (let run = 0; run < RUNS; run++) {
      const t0 = performance.now();
      const answer = await fetch(query, { headers: { Authorization: `Bearer ${token}` } });
      const text = await answer.text();
      answerTimes.push(performance.now() - t0);
      bytes = text.length;
      loaded = JSON.parse(text).data.length;
    }
    const paid = JSON.parse(
      await (await fetch(query, { headers: { Authorization: `Bearer ${token}` } })).text(),
    ).data.filter((o) => o.paymentStatus === "PAID" && o.status !== "CANCELLED").length;

    ui = await openInterface({ folder: buildDir });
    const { page } = ui;
    await openMoreTile(page, ui.url, DEMO.admin, "dashboard", "dashboard-turnover", { timeout: TIMEOUT });

    const expected = `${paid} commande${paid > 1 ? "s" : ""} payée${paid > 1 ? "s" : ""}`;
    const turnover = page.getByTestId("dashboard-turnover");
    const pageTimes = [];
    const pageAnswers = [];
    for (let run = 0; run < RUNS; run++) {
      await page.getByTestId("dashboard-period-today").click();
      await page.getByText("Aujourd'hui", { exact: true }).waitFor({ timeout: TIMEOUT });
      await turnover.waitFor({ timeout: TIMEOUT });
      // Timed in the page: the press, the answer, the figures and the chart, up to the frame that shows them.
      const ms = await page.evaluate(
        ({ text }) =>
          new Promise((done) => {
            const chip = document.querySelector('[data-testid="dashboard-period-month"]');
            const card = () => document.querySelector('[data-testid="dashboard-turnover"]');
            performance.clearResourceTimings();
            const t0 = performance.now();
            const check = () => {
              if (
                card()?.textContent?.includes(text) &&
                document.querySelector('[data-testid="chart-bar-1"]')
              ) {
                const total = performance.now() - t0;
                const request = performance
                  .getEntriesByType("resource")
                  .find((entry) => entry.name.includes("/orders?"));
                done({ total, answer: request ? request.responseEnd - t0 : Number.NaN });
                return;
              }
              requestAnimationFrame(check);
            };
            chip.click();
            requestAnimationFrame(check);
          }),
        { text: expected },
      );
      pageTimes.push(ms.total);
      pageAnswers.push(ms.answer);
    }
    const answerMedian = median(answerTimes);
    const pageMedian = median(pageTimes);
    console.log(
      `GET /orders for the month: ${loaded} orders, ${(bytes / 1e6).toFixed(1)} MB, median ${answerMedian.toFixed(0)} ms ` +
        `(runs: ${answerTimes.map((t) => t.toFixed(0)).join(", ")})`,
    );
    console.log(
      `dashboard month view in Chromium (press to figures and chart on screen, ${paid} paid orders): ` +
        `median ${pageMedian.toFixed(0)} ms (runs: ${pageTimes.map((t) => t.toFixed(0)).join(", ")}), ` +
        `of which the answer's last byte came after ${median(pageAnswers).toFixed(0)} ms; ` +
        `target under ${TARGET_MS} ms: ${pageMedian < TARGET_MS ? "met" : "NOT met"}`,
    );
  } finally {
    await ui?.close();
    await backend.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
