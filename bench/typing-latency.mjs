// Where the time of a typed key goes in the host window, field by field: keys are typed from the
// display (XTest), one at a time (each alone, at a slow pace), into the sign-in e-mail, the
// checkout's fields (card code, customer's name and phone, comment, cash received), a plain name
// (also with letters made with a French keyboard's dead keys and with its compose key, each of
// their keys measured) and the loyalty phone; for each key:
//   - key to paint: from the key press sent to the X server to the window's next change on screen
//     (XDamage), what the cashier sees;
//   - the page's work: from the page's keydown to the end of that key's task (the field's
//     handlers, the formatting, React's render);
//   - the page's frame: from keydown to the end of the next frame's drawing in the page.
// Each field is measured with two processors quiet, then with two busy loops on them (a CI
// machine's two loaded cores). The promise that holds at any speed, every key in its field, is
// checked by e2e/host/typing.test.mjs; these are the figures behind its cost.
//
// Run on a display with a window manager (with the end-to-end host and the local back-end built):
//   e2e/host/desktop-session.sh node bench/typing-latency.mjs [keys per field]
// BENCH_TRACE=1 adds what ran around each slow key (bench/key-trace.mjs); BENCH_ROWS=word,word
// runs only the rows whose names hold one of them.
import { spawn } from "node:child_process";
import path from "node:path";
import {
  buildDir,
  byTestId,
  centreOf,
  e2eHostBinary,
  findWindow,
  keyboardLayout,
  launchHost,
  loadTwoProcessors,
  pinToTwoProcessors,
  shownElement,
  sleep,
  waitFor,
} from "../e2e/host/support.mjs";
import { COMPOSE, clearField, DEAD, FIELD, keysOf, SCREENS } from "../e2e/host/typed-fields.mjs";
import { startBackend } from "../e2e/support/backend.mjs";
import { buildCHelper } from "./c-helper.mjs";
import { startTrace, TRACE_INSTRUMENT, traceReport, traceRound } from "./key-trace.mjs";

const keys = Number(process.argv[2] ?? process.env.BENCH_KEYS ?? 24);
const PACE_MS = 150; // a key alone: its paint is over long before the next
const TRACE = process.env.BENCH_TRACE === "1"; // what ran around each key (bench/key-trace.mjs)
// A bare input of the page's document, with no handler of the app: what a key costs WebKit alone.
const BARE = {
  name: "a bare input",
  at: byTestId("bench-bare-input"),
  text: "abcdefgh",
  read: (value) => value,
};
const ADD_BARE = `
  if (!document.querySelector('[data-testid="bench-bare-input"]')) {
    const input = document.createElement("input");
    input.dataset.testid = "bench-bare-input";
    input.style.cssText = "position:fixed;left:8px;bottom:8px;z-index:99999;width:200px;font-size:16px";
    document.body.append(input);
  }`;
// A name typed on a French keyboard (`keys`: the keysyms that type it).
const COMPOSED_TEXT = "Jérôme Gaël Hûî";
const composed = (name, how) => ({
  ...FIELD.name,
  name,
  text: COMPOSED_TEXT,
  keys: keysOf(COMPOSED_TEXT, how),
});
const ROWS = [
  ["sign-in", BARE],
  ["sign-in", FIELD.email],
  ["checkout", FIELD.cardCode],
  ["checkout", FIELD.customer],
  ["checkout", FIELD.customerPhone],
  ["checkout", FIELD.comment],
  ["checkout", FIELD.received],
  ["new card", FIELD.name],
  ["new card", composed("a name, dead keys", DEAD)],
  ["new card", composed("a name, compose key", COMPOSE)],
  ["new card", FIELD.phone],
  // The same bare input in a blank document: no app at all (last, as it leaves the app).
  ["blank", { ...BARE, name: "a bare input, no app" }],
];
const BLANK = `location.href = "about:blank";`;

const buildWatcher = () => buildCHelper("damagewatch", ["-lX11", "-lXdamage"]);

/** Lines of a child's output as numbers, as they come. */
function numbersOf(child) {
  const values = [];
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    const lines = buffer.split("\n");
    buffer = lines.pop();
    for (const line of lines) if (line !== "ready") values.push(Number(line));
  });
  return values;
}

// The page's own figures for each keydown: work (to the end of the key's task) and frame (to the
// end of the next frame).
const INSTRUMENT = `
  if (!window.__typingFigures) {
    window.__typingFigures = [];
    window.addEventListener("keydown", () => {
      const start = performance.now();
      const figure = {};
      window.__typingFigures.push(figure);
      setTimeout(() => { figure.work = performance.now() - start; }, 0);
      requestAnimationFrame(() => setTimeout(() => { figure.frame = performance.now() - start; }, 0));
    }, true);
  }
  window.__typingFigures.length = 0;`;

// Types the field's text once, from an empty field: the figures of each key.
async function typeOnce(host, window, field, damage) {
  const { driver } = host;
  await clearField(driver, field);
  await driver.executeScript(INSTRUMENT);
  if (TRACE) await driver.executeScript(TRACE_INSTRUMENT);
  const at = await centreOf(driver, await shownElement(driver, field.at, field.name));
  damage.length = 0;
  const typist = spawn(path.join(buildDir, "src/brunora-xtype"), [
    "--times",
    String(window.id),
    "click",
    ...at.map(String),
    // The first key a pace after the click, as the others: its time is a key's, not the click's.
    "wait",
    String(PACE_MS),
    ...(field.keys ? ["keys", String(PACE_MS), ...field.keys] : ["type", String(PACE_MS), field.text]),
  ]);
  const sent = numbersOf(typist);
  await new Promise((resolve) => typist.once("exit", resolve));
  await sleep(300);
  const page = await driver.executeScript("return window.__typingFigures");
  const paint = sent.map((time, i) => {
    const next = sent[i + 1] ?? Number.POSITIVE_INFINITY;
    const first = damage.find((t) => t > time && t < next);
    return first === undefined ? Number.NaN : first - time;
  });
  const trace = TRACE ? [await traceRound(driver, sent, damage)] : [];
  return { paint, work: page.map((figure) => figure.work), frame: page.map((figure) => figure.frame), trace };
}

// At least `keys` keys, the field's text typed again into the emptied field as often as needed
// (so that a field with a length limit, the phone, is measured on keys it takes).
async function measure(host, window, field, damage) {
  const all = { paint: [], work: [], frame: [], trace: [], keys: [] };
  while (all.paint.length < keys) {
    const once = await typeOnce(host, window, field, damage);
    for (const name of Object.keys(once)) all[name].push(...once[name]);
    if (field.keys) all.keys.push(...field.keys);
  }
  return all;
}

// What each key of a composed letter is, for a row's breakdown: a dead key and the letter after it,
// or the compose key, the keys in the middle of its sequence and the one that ends it.
function kindsOf(keys) {
  const NEXT = { dead: "letter", compose: "middle key", "middle key": "final letter" };
  let before = "plain";
  return keys.map((key) => {
    const kind = key.startsWith("dead_") ? "dead key" : key === "Multi_key" ? "compose start" : NEXT[before];
    before = key.startsWith("dead_") ? "dead" : key === "Multi_key" ? "compose" : (kind ?? "plain");
    return kind ?? "plain";
  });
}

/** The key-to-paint figures of each kind of key, in one line. */
function byKind(keys, paint) {
  const kinds = kindsOf(keys);
  const seen = [...new Set(kinds)];
  return seen.map((kind) => `${kind} ${figures(paint.filter((_, i) => kinds[i] === kind))}`).join(", ");
}

function figures(values) {
  const seen = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (seen.length === 0) return "—";
  const at = (q) => seen[Math.min(seen.length - 1, Math.floor(q * seen.length))];
  const missed = values.length - seen.length;
  return `${at(0.5).toFixed(1)} / ${at(0.95).toFixed(1)} ms${missed ? ` (${missed} unseen)` : ""}`;
}

const backend = await startBackend();
const host = await launchHost({ binary: e2eHostBinary });
let watcher;
try {
  const window = await waitFor(() => findWindow(), { what: "the host window" });
  await shownElement(host.driver, FIELD.email.at, "the sign-in");
  if (TRACE) await startTrace(host.driver);
  pinToTwoProcessors(host.pid);
  await host.driver.executeScript(ADD_BARE);
  watcher = spawn(buildWatcher(), [String(window.id)], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve) => watcher.stdout.once("data", resolve));
  const damage = numbersOf(watcher); // the times of the window's changes, emptied before each round
  console.log(
    `== typing from the display, ${keys} keys or more a field, one every ${PACE_MS} ms: median / p95`,
  );
  console.log("field                 | load   | key to paint      | page: work        | page: frame");
  let screen = "sign-in";
  // BENCH_ROWS="comment,phone": only the rows whose names hold one of these words.
  const only = process.env.BENCH_ROWS?.split(",");
  for (const [onScreen, field] of ROWS) {
    if (only && !only.some((word) => field.name.includes(word))) continue;
    if (screen !== onScreen) {
      if (onScreen === "blank") {
        await host.driver.executeScript(BLANK);
        await waitFor(
          async () => (await host.driver.executeScript("return location.href")) === "about:blank",
          {
            what: "the blank document",
          },
        );
        await host.driver.executeScript(ADD_BARE);
      } else await SCREENS[onScreen](host.driver);
      screen = onScreen;
    }
    for (const loaded of [false, true]) {
      const unload = loaded ? loadTwoProcessors(host.pid) : null;
      if (field.keys) keyboardLayout("fr", "-option", "compose:ralt");
      const result = await measure(host, window, field, damage).finally(() => {
        if (field.keys) keyboardLayout("us");
      });
      await unload?.();
      console.log(
        [
          field.name.padEnd(21),
          (loaded ? "loaded" : "quiet").padEnd(6),
          figures(result.paint).padEnd(17),
          figures(result.work).padEnd(17),
          figures(result.frame),
        ].join(" | "),
      );
      if (field.keys)
        console.log(
          `${"".padEnd(21)}   ${"".padEnd(6)}   key to paint by key: ${byKind(result.keys, result.paint)}`,
        );
      if (TRACE) console.log(traceReport(`${field.name}, ${loaded ? "loaded" : "quiet"}`, result.trace));
    }
  }
} finally {
  watcher?.kill();
  await host.stop();
  await backend.stop();
}
