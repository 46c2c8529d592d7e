// A slow link for the browser suites: every answer of the local back-end reaches the page late, by
// a seeded random wait. The request itself goes at once (its effect on the back-end is immediate),
// so presses, switches and typing happen while answers are on their way.

/** A small seeded generator (mulberry32): the same seed gives the same waits in the same order. */
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

/**
 * Holds back every answer to `pattern` by minMs–maxMs (seeded), from now until `off`. `settled`
 * waits until no held answer is left; `waits` lists the waits given, for the report of a failure.
 * @param {import("playwright-core").Page} page
 */
export async function slowLink(page, { seed, minMs = 500, maxMs = 4000, pattern = "**/api/**" }) {
  const random = seededRandom(seed);
  const state = { on: true, held: 0, waits: [] };
  const handler = async (route) => {
    if (!state.on) return route.fallback();
    const wait = Math.round(minMs + random() * (maxMs - minMs));
    state.waits.push(wait);
    state.held += 1;
    try {
      const response = await route.fetch();
      await sleep(wait);
      await route.fulfill({ response });
    } catch {
      // the page went away meanwhile
    } finally {
      state.held -= 1;
    }
  };
  await page.route(pattern, handler);
  return {
    seed,
    waits: state.waits,
    /** Answers go through at once again (those held still arrive late). */
    off: () => {
      state.on = false;
    },
    on: () => {
      state.on = true;
    },
    /** Waits until every held answer has been given to the page. */
    settled: async (timeoutMs = 30_000) => {
      const deadline = Date.now() + timeoutMs;
      while (state.held > 0 && Date.now() < deadline) await sleep(50);
      if (state.held > 0) throw new Error(`${state.held} answers still held after ${timeoutMs} ms`);
    },
    stop: () => page.unroute(pattern, handler),
  };
}

/** The seed a run takes unless told otherwise, so that a failure of `make test` is met again. */
const DEFAULT_SEED = 259081394;

/**
 * The seed of this run (printed by the suite): E2E_SLOW_SEED when it is a number, a fresh one when it
 * is "random" (to look for faults other seeds miss), else the default.
 */
export function slowSeed() {
  const asked = process.env.E2E_SLOW_SEED;
  if (asked === "random") return Math.floor(Math.random() * 2 ** 31) + 1;
  const given = Number(asked);
  return Number.isFinite(given) && given > 0 ? given : DEFAULT_SEED;
}

/**
 * Watches a page for what must never happen on a slow link: an uncaught error, or a transport code
 * ("TIMEOUT_ERROR", "NETWORK_ERROR"...) shown to the user. `check` throws with what it saw.
 * @param {import("playwright-core").Page} page
 */
export function watchPage(page) {
  const errors = [];
  const codes = new Set();
  page.on("pageerror", (error) => errors.push(String(error?.stack ?? error)));
  const look = async () => {
    // What is drawn for the user only: a tab kept mounted while hidden shows nothing.
    // biome-ignore lint/performance/useDomNodeTextContent: the visible text is the point
    const text = await page.evaluate(() => document.body?.innerText ?? "").catch(() => "");
    for (const code of text.match(/\b[A-Z]+_ERROR\b/g) ?? []) codes.add(code);
  };
  const timer = setInterval(() => void look(), 250);
  // The watch never keeps the test process alive.
  timer.unref();
  return {
    look,
    errors,
    codes,
    stop: () => clearInterval(timer),
  };
}

/**
 * Holds the answers of the next `times` requests `method` to a path matching `path` past the
 * client's 10 s time-out (a seeded 10.5–12 s): each request reaches the back-end at once (its effect
 * is committed), and its answer is delivered once the page has given up on it. `settled` waits for
 * every held answer to be delivered, `delivered` for all `times` of them to be held and delivered;
 * `count` tells how many were held.
 * @param {import("playwright-core").Page} page
 */
export async function holdPastTimeout(
  page,
  { method, path, seed, times = 1, minMs = 10_500, maxMs = 12_000 },
) {
  const random = seededRandom(seed);
  const state = { left: times, held: 0, count: 0 };
  const handler = async (route) => {
    const request = route.request();
    if (request.method() !== method || !path.test(new URL(request.url()).pathname) || state.left <= 0)
      return route.fallback();
    state.left -= 1;
    state.held += 1;
    state.count += 1;
    try {
      const response = await route.fetch({ timeout: 60_000 });
      await sleep(Math.round(minMs + random() * (maxMs - minMs)));
      await route.fulfill({ response });
    } catch {
      // the page gave the request up, or went away
    } finally {
      state.held -= 1;
    }
  };
  await page.route("**/api/**", handler);
  return {
    get count() {
      return state.count;
    },
    settled: async (timeoutMs = 30_000) => {
      const deadline = Date.now() + timeoutMs;
      while (state.held > 0 && Date.now() < deadline) await sleep(50);
    },
    delivered: async () => {
      while (state.left > 0 || state.held > 0) await sleep(50);
    },
    stop: () => page.unroute("**/api/**", handler),
  };
}

/** Closes every alert left on screen (each answer may have shown one). */
export async function dismissAlerts(page) {
  for (let i = 0; i < 10; i++) {
    const ok = page.locator('[aria-modal="true"]').getByText("OK", { exact: true }).filter({ visible: true });
    if ((await ok.count()) === 0) return;
    await ok.first().click();
  }
}
