// What ran around each typed key, for the typing benchmark (`BENCH_TRACE=1`): the key's time cut
// in its steps (the display to the page's keydown, the key's own task, the wait for the next frame,
// that frame to the window's change on screen) and the page's work recorded meanwhile by the end-
// to-end build's probe (app/e2eProbe.ts): timers and their origin, requests, scheduled renders,
// frames and React's commits with the components drawn. A key over SLOW_MS is listed with all of
// that; every key counts in a summary of which steps and which work the slow keys share.
import { By } from "selenium-webdriver";
import { waitFor } from "../e2e/host/support.mjs";

export const SLOW_MS = Number(process.env.BENCH_SLOW_MS ?? 25);

/** Turns the page's probe on: it must be in place before the app's modules, hence the reload. */
export async function startTrace(driver) {
  await driver.executeScript('localStorage.setItem("brunora.probe", "1"); location.reload();');
  await waitFor(() => driver.executeScript("return Boolean(window.__BRUNORA_PROBE__)"), {
    what: "the page's probe",
  });
  await waitFor(async () => (await driver.findElements(By.css('[data-testid="login-email"]'))).length > 0, {
    what: "the sign-in after the reload",
  });
}

// Each keydown's wall-clock times: the keydown, the end of its task, the next frame's start.
export const TRACE_INSTRUMENT = `
  if (!window.__keyTimes) {
    window.__keyTimes = [];
    const clock = () => performance.timeOrigin + performance.now();
    window.addEventListener("keydown", () => {
      const times = { down: clock() };
      window.__keyTimes.push(times);
      setTimeout(() => { times.task = clock(); }, 0);
      requestAnimationFrame(() => { times.frame = clock(); });
    }, true);
  }
  window.__keyTimes.length = 0;`;

/** The round's keys with their steps and the page's work between their press and their paint. */
export async function traceRound(driver, sent, damage) {
  const [times, entries] = await driver.executeScript(
    "return [window.__keyTimes, window.__BRUNORA_PROBE__?.since(arguments[0]) ?? []]",
    sent[0] - 50,
  );
  const keys = sent.map((at, i) => {
    const next = sent[i + 1] ?? Number.POSITIVE_INFINITY;
    const paint = damage.find((t) => t > at && t < next);
    const key = times.find((t) => t.down > at - 2 && t.down < next);
    const end = paint ?? at + 100;
    const around = entries
      .filter(([start, duration]) => start < end && start + duration > at)
      .map(([start, duration, kind, what]) => ({ at: start - at, duration, kind, what }));
    return {
      paint: paint === undefined ? Number.NaN : paint - at,
      steps: key && {
        delivery: key.down - at,
        task: (key.task ?? Number.NaN) - key.down,
        toFrame: (key.frame ?? Number.NaN) - key.down,
        drawn: paint === undefined ? Number.NaN : paint - (key.frame ?? Number.NaN),
      },
      around,
      index: i,
    };
  });
  // Work not of a key: what ran over the round away from the keys' own handling.
  const background = entries.filter((entry) => !own({ kind: entry[2], what: entry[3] }));
  return { keys, background };
}

const ms = (value) => (Number.isFinite(value) ? value.toFixed(1) : "—");
const describe = ({ at, duration, kind, what }) => `${kind} ${what.slice(0, 90)} @${ms(at)}+${ms(duration)}`;
// The work of a key's own handling, not background work: its frame and the commits of its field.
const own = ({ kind, what }) => kind === "frame" || (kind === "setTimeout" && what.startsWith("0ms"));

/** Lines for the slow keys of a field, and the summary of what they share against the others. */
export function traceReport(name, rounds) {
  const keys = rounds.flatMap((round) => round.keys);
  const lines = [];
  const seconds = rounds.reduce((sum, r) => sum + r.keys.length, 0) * 0.15;
  const counts = new Map();
  for (const [, duration, kind, what] of rounds.flatMap((round) => round.background)) {
    const label = `${kind} ${what.slice(0, 100)}`;
    const seen = counts.get(label) ?? { count: 0, time: 0 };
    seen.count += 1;
    seen.time += duration;
    counts.set(label, seen);
  }
  const slow = keys.filter((key) => key.paint > SLOW_MS);
  for (const key of slow) {
    const s = key.steps;
    lines.push(
      `  slow ${ms(key.paint)} ms (key ${key.index + 1}): display→keydown ${ms(s?.delivery)}, task ${ms(s?.task)}, keydown→frame ${ms(s?.toFrame)}, frame→screen ${ms(s?.drawn)}`,
    );
    for (const entry of key.around.filter((e) => !own(e))) lines.push(`      ${describe(entry)}`);
  }
  const share = (group, test) =>
    group.length === 0 ? "—" : `${Math.round((100 * group.filter(test).length) / group.length)}%`;
  const fast = keys.filter((key) => key.paint <= SLOW_MS);
  const background = (key) => key.around.some((e) => !own(e) && e.kind !== "commit");
  const commit = (key) => key.around.some((e) => e.kind === "commit");
  lines.unshift(
    `${name}: ${slow.length} of ${keys.length} keys over ${SLOW_MS} ms; with background work (timer, request, task): slow ${share(slow, background)}, others ${share(fast, background)}; with a commit: slow ${share(slow, commit)}, others ${share(fast, commit)}`,
  );
  // Each step's median over the slow keys and over the others: where the slow keys' time goes.
  const median = (group, step) => {
    const values = group
      .map((key) => key.steps?.[step])
      .filter(Number.isFinite)
      .sort((a, b) => a - b);
    return values.length ? ms(values[Math.floor(values.length / 2)]) : "—";
  };
  lines.push(
    `  medians, slow | others: ${["delivery", "task", "toFrame", "drawn"].map((step) => `${step} ${median(slow, step)} | ${median(fast, step)}`).join(", ")}`,
  );
  lines.push(`  over about ${seconds.toFixed(0)} s, besides the keys' own work:`);
  for (const [label, { count, time }] of [...counts].sort((a, b) => b[1].time - a[1].time).slice(0, 12))
    lines.push(`    ${count}× ${ms(time)} ms  ${label}`);
  return lines.join("\n");
}
