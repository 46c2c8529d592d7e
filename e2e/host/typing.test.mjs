// Fast typing in the real window: keys come from the display (XTest), as a quick cashier or a
// keyboard-wedge card scanner types them, and a click on the next field follows the last key at
// once, then more typing there. Every key lands in the field it was typed in, at every speed,
// with the processor as loaded as a CI machine's two cores; a scanner's Enter in the checkout's
// card code looks the card up. On a French keyboard, letters made with the dead ^ and ¨ keys or
// the compose key count as one key each, each made in one keydown; and a key typed at a person's
// pace after a context menu closed by a click, a chorded click, a tap on an on-screen keyboard or
// on the title bar, or a letter made with a dead key or the compose key (or a sequence given up)
// then a click, reaches the page at once. A letter composed in the phone is refused whole, the
// digits around it kept.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { startBackend } from "../support/backend.mjs";
import {
  byTestId,
  centreOf,
  e2eHostBinary,
  findWindow,
  keyboardLayout,
  launchHost,
  loadTwoProcessors,
  shownElement,
  throughDisplay,
  waitFor,
} from "./support.mjs";
import { COMPOSE, clearField, DEAD, FIELD, keysOf, readField, SCREENS } from "./typed-fields.mjs";

const SPEEDS = [12, 40, 60]; // milliseconds a key
const PACE = 100; // a person's pace, milliseconds a key
const COMPOSED_NAME = "Jérôme Loïc Gaël Hûî";
// [screen, field, next field], the screens in the order they open
const ROWS = [
  ["sign-in", FIELD.email, FIELD.password],
  ["checkout", FIELD.cardCode, FIELD.customer],
  ["new card", FIELD.name, FIELD.phone],
  ["new card", FIELD.phone, FIELD.amount],
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** What the two fields hold once every key has reached one or the other (or 10 s have passed). */
async function everyKeyIn(driver, field, next) {
  const expected = [field.text, next.text].join("");
  const read = async () => [await readField(driver, field), await readField(driver, next)];
  return waitFor(
    async () => {
      const seen = await read();
      return seen.join("").length >= expected.length ? seen : null;
    },
    { timeout: 10_000, what: "every key to reach a field" },
  ).catch(read);
}

describe("fast typing from the display in the host window", {
  timeout: 360_000,
  skip: existsSync(e2eHostBinary) ? false : "no host built with the end-to-end interface (scripts/test.sh)",
}, () => {
  let backend;
  let host;
  let window;
  let unload;

  before(async () => {
    backend = await startBackend();
    host = await launchHost({ binary: e2eHostBinary });
    window = await waitFor(() => findWindow(), { what: "the host window" });
    await shownElement(host.driver, byTestId("login-email"), "the sign-in");
    unload = loadTwoProcessors(host.pid);
  });

  after(async () => {
    await unload?.();
    await host?.stop();
    await backend?.stop();
  });

  let screen = "sign-in";
  const reach = async (onScreen) => {
    if (screen === onScreen) return;
    await SCREENS[onScreen](host.driver);
    screen = onScreen;
  };
  // [screen, title, test], run screen after screen in the order they open
  const cases = [];

  for (const [onScreen, field, next] of ROWS) {
    for (const speed of SPEEDS) {
      cases.push([
        onScreen,
        `${field.name} at ${speed} ms a key, a click on ${next.name} at once and typing there`,
        async (driver) => {
          await clearField(driver, field);
          await clearField(driver, next);
          const from = await centreOf(driver, await shownElement(driver, field.at, field.name));
          const to = await centreOf(driver, await shownElement(driver, next.at, next.name));
          await throughDisplay(window.id, [
            ["click", ...from],
            ["type", speed, field.text],
            ["click", ...to],
            ["type", speed, next.text],
          ]);
          assert.deepEqual(await everyKeyIn(driver, field, next), [field.text, next.text]);
        },
      ]);
    }
  }

  cases.push([
    "checkout",
    "a card scanner's code ending with Enter looks the card up",
    async (driver) => {
      const field = FIELD.cardCode;
      await clearField(driver, field);
      const at = await centreOf(driver, await shownElement(driver, field.at, field.name));
      await throughDisplay(window.id, [
        ["click", ...at],
        ["type", SPEEDS[0], `${field.text}\n`],
      ]);
      const found = await shownElement(driver, byTestId("loyalty-card-found"), "the card found");
      assert.match(await found.getText(), /Rakoto Jean/);
      assert.equal(await readField(driver, field), field.text);
    },
  ]);

  // Composed letters on a French keyboard, then a click in the next field and typing there.
  const COMPOSED = [
    ["sign-in", "dead keys", DEAD, { ...FIELD.email, text: "prêt.ôté@brunora.test" }, FIELD.password],
    ["new card", "dead keys", DEAD, { ...FIELD.name, text: COMPOSED_NAME }, FIELD.phone],
    ["new card", "the compose key", COMPOSE, { ...FIELD.name, text: COMPOSED_NAME }, FIELD.phone],
  ];
  for (const [onScreen, how, table, field, next] of COMPOSED) {
    cases.push([
      onScreen,
      `${field.name} with ${how} at 12 ms a key on a French keyboard, a click on ${next.name} at once and typing there`,
      async (driver) => {
        await clearField(driver, field);
        await clearField(driver, next);
        const from = await centreOf(driver, await shownElement(driver, field.at, field.name));
        const to = await centreOf(driver, await shownElement(driver, next.at, next.name));
        keyboardLayout("fr", "-option", "compose:ralt");
        try {
          await throughDisplay(window.id, [
            ["click", ...from],
            ["keys", SPEEDS[0], ...keysOf(field.text, table)],
            ["click", ...to],
            ["keys", SPEEDS[0], ...keysOf(next.text, table)],
          ]);
        } finally {
          keyboardLayout("us");
        }
        assert.deepEqual(await everyKeyIn(driver, field, next), [field.text, next.text]);
      },
    ]);
  }

  // An accent still waiting for its letter is given up by a click, in the next field or in its own:
  // the letter typed after the click is a plain one, in the field clicked.
  for (const [where, next, expected] of [
    ["the next field", FIELD.password, ["x", "e"]],
    ["its own field", FIELD.email, ["xe", "xe"]],
  ]) {
    cases.push([
      "sign-in",
      `a dead key, then a click in ${where}: the accent is given up and the next letter is plain`,
      async (driver) => {
        const field = FIELD.email;
        await clearField(driver, field);
        await clearField(driver, next);
        const from = await centreOf(driver, await shownElement(driver, field.at, field.name));
        const to = await centreOf(driver, await shownElement(driver, next.at, next.name));
        keyboardLayout("fr", "-option", "compose:ralt");
        try {
          await throughDisplay(window.id, [
            ["click", ...from],
            ["wait", 200],
            ["keys", PACE, "x", "dead_circumflex"],
            ["click", ...to],
            ["wait", 200],
            ["keys", PACE, "e"],
            ["wait", 300],
          ]);
        } finally {
          keyboardLayout("us");
        }
        const seen = [await readField(driver, field), await readField(driver, next)];
        assert.deepEqual(seen, expected);
      },
    ]);
  }

  // A letter composed in the phone, whose format keeps digits only, is refused once it is made:
  // nothing shows while it is being made (the accent waits in the window's input method), nothing
  // of it stays, and the digits typed around it do.
  for (const [how, table] of [
    ["a dead key", DEAD],
    ["the compose key", COMPOSE],
  ]) {
    cases.push([
      "new card",
      `a letter made with ${how} in the phone is refused, and the digits around it stay`,
      async (driver) => {
        const field = FIELD.phone;
        await clearField(driver, field);
        const input = await shownElement(driver, field.at, field.name);
        const at = await centreOf(driver, input);
        const shown = () => driver.executeScript("return arguments[0].value", input);
        const letter = keysOf("ê", table);
        const seen = [];
        keyboardLayout("fr", "-option", "compose:ralt");
        try {
          // Up to the key that ends the letter.
          await throughDisplay(window.id, [
            ["click", ...at],
            ["keys", PACE, "3", "4", ...letter.slice(0, -1)],
            ["wait", 300],
          ]);
          seen.push(await shown());
          await throughDisplay(window.id, [
            ["keys", PACE, ...letter.slice(-1), "1", "2"],
            ["wait", 300],
          ]);
          seen.push(await shown());
        } finally {
          keyboardLayout("us");
        }
        assert.deepEqual(seen, ["34", "34 12"]);
      },
    ]);
  }

  // A composed letter reaches the page as a plain key does: one keydown, at the key that ends it
  // (the dead key and the compose sequence's first keys wait in the window's input method), and no
  // frame drawn with a letter missing.
  const MODIFIERS = [16, 17, 18, 225]; // Shift, Control, Alt, AltGr: part of a key's level
  for (const [how, table, text] of [
    ["dead keys", DEAD, "prêt naïf"],
    ["the compose key", COMPOSE, "naïf noël"],
  ]) {
    cases.push([
      "new card",
      `a name with ${how} at a person's pace makes one keydown a letter, and each frame shows the text typed so far`,
      async (driver) => {
        const field = FIELD.name;
        await clearField(driver, field);
        const at = await centreOf(driver, await shownElement(driver, field.at, field.name));
        const element = await shownElement(driver, field.at, field.name);
        await driver.executeScript(
          `const input = arguments[0];
          window.__composed = { keys: 0, frames: [] };
          if (!window.__composedWatch) {
            window.__composedWatch = true;
            window.addEventListener("keydown", (event) => {
              if (!${JSON.stringify(MODIFIERS)}.includes(event.keyCode)) window.__composed.keys += 1;
            }, true);
          }
          const frame = () => {
            const seen = window.__composed.frames;
            if (seen[seen.length - 1] !== input.value) seen.push(input.value);
            if (!window.__composed.done) requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);`,
          element,
        );
        const keys = keysOf(text, table);
        keyboardLayout("fr", "-option", "compose:ralt");
        try {
          await throughDisplay(window.id, [
            ["click", ...at],
            ["wait", 200],
            ["keys", PACE, ...keys],
            ["wait", 300],
          ]);
        } finally {
          keyboardLayout("us");
        }
        const seen = await driver.executeScript("window.__composed.done = true; return window.__composed");
        assert.equal(await readField(driver, field), text);
        assert.equal(seen.keys, [...text].length, "one keydown a letter");
        const shorter = seen.frames.filter((value, i) => i > 0 && value.length < seen.frames[i - 1].length);
        assert.deepEqual(shorter, [], `the frames drawn: ${JSON.stringify(seen.frames)}`);
      },
    ]);
  }

  // A key typed at a person's pace reaches the page within 50 ms of what it waits for, whatever
  // came before it: each key's wait after the event is set beside the same keys' after a plain
  // click, typed just before (what the page itself takes on this machine), the host still on two
  // processors but without the busy loops. Waiting for a press that never comes costs 0.4 s, for
  // an answer that never comes 2 s.
  const WAITS = [
    [
      "a context menu closed by a click",
      (at) => [
        ["button", 3, ...at],
        ["wait", 400],
        ["click", ...at],
        ["wait", 200],
      ],
    ],
    [
      "a chorded click",
      (at) => [
        ["chord", 2, ...at],
        ["wait", 100],
      ],
    ],
    ["a tap on an on-screen keyboard", () => [["osk", 1500, 900]]],
    [
      "a press on the title bar",
      () => [
        ["click", 200, -12],
        ["wait", 100],
      ],
    ],
    // On a French keyboard: a dead key, or a compose sequence's first keys, make no page event and
    // are not waited for; the letter's answer is due once its key is over. What GTK's input method
    // makes of a dead key followed by a key with no accented form, or of a sequence given up, is
    // what the field gets.
    ...[
      ["a letter made with a dead key", ["dead_circumflex", "e"], "ê", 1],
      ["a letter made with the compose key", ["Multi_key", "asciicircum", "e"], "ê", 1],
      ["a dead key, then a letter with no accented form", ["dead_circumflex", "t"], "^t", 1],
      ["a dead key, then Space", ["dead_circumflex", "space"], "^", 1],
      ["a dead key given up with BackSpace", ["dead_circumflex", "BackSpace"], "", 0],
      ["a compose sequence given up with Escape", ["Multi_key", "asciicircum", "Escape"], "", 0],
    ].map(([what, keys, typed, keydowns]) => [
      `${what}, then a click`,
      (at) => [
        ["wait", 500], // the click after the letter is not a double click with the one before
        ["keys", PACE, ...keys],
        ["click", ...at],
        ["wait", 100],
      ],
      { typed, sent: keys.length, keys: keydowns },
    ]),
  ];
  for (const [what, stepsBefore, composed] of WAITS) {
    cases.push([
      "new card",
      `after ${what}, keys typed at a person's pace wait for nothing`,
      async (driver) => {
        const field = FIELD.name;
        await clearField(driver, field);
        const at = await centreOf(driver, await shownElement(driver, field.at, field.name));
        await driver.executeScript(`if (!window.__keysReached)
          window.addEventListener("keydown", () => {
            window.__keysReached.push(performance.timeOrigin + performance.now());
          }, true);
        window.__keysReached = [];`);
        const text = "rakoto"; // no Shift: one keydown a key
        // Each key's wait, from when it was sent to the display to the page's keydown.
        // `before`: what the steps before the keys type, in how many keys sent and keydowns.
        const waitsAfter = async (steps, before = { typed: "", sent: 0, keys: 0 }) => {
          await clearField(driver, field);
          await driver.executeScript("window.__keysReached = []");
          const sent = await throughDisplay(window.id, [...steps, ["type", PACE, text]], { times: true });
          const expected = before.typed + text;
          const value = await waitFor(
            async () => {
              const seen = await readField(driver, field);
              return seen.length >= expected.length ? seen : null;
            },
            { timeout: 10_000, what: "every key to reach the field" },
          ).catch(() => readField(driver, field));
          assert.equal(value, expected);
          const reached = await driver.executeScript("return window.__keysReached");
          assert.equal(reached.length, before.keys + text.length, "one keydown a key");
          return reached.slice(before.keys).map((time, i) => Math.round(time - sent[before.sent + i]));
        };
        await unload();
        if (composed) keyboardLayout("fr", "-option", "compose:ralt");
        try {
          // The same keys after a plain click: what the page itself takes on this machine. A wait
          // the router makes comes back each time; a busy machine's stall does not: up to three
          // rounds, the first within bounds passes.
          const rounds = [];
          let within = false;
          for (let round = 0; round < 3 && !within; round++) {
            const alone = await waitsAfter([
              ["click", ...at],
              ["wait", 300],
            ]);
            const after = await waitsAfter([["click", ...at], ["wait", 100], ...stepsBefore(at)], composed);
            rounds.push(
              `each key's wait (ms): ${after.join(", ")}; after a plain click: ${alone.join(", ")}`,
            );
            within = median(after) <= median(alone) + 50 && Math.max(...after) < Math.max(...alone) + 250;
          }
          assert.ok(within, rounds.join("\n"));
        } finally {
          if (composed) keyboardLayout("us");
          unload = loadTwoProcessors(host.pid);
        }
      },
    ]);
  }

  for (const onScreen of Object.keys(SCREENS)) {
    for (const [caseScreen, title, run] of cases) {
      if (caseScreen !== onScreen) continue;
      test(title, async () => {
        await reach(onScreen);
        await run(host.driver);
      });
    }
  }
});
