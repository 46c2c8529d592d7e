// Spoken announcements in the real host window: the interface's own `speak` (reached through the
// end-to-end build's page hook) speaks through WebKitGTK's synthesizer while a fake MPRIS player on
// the private session bus is paused, and the player is resumed once: at the end of the speech, at
// once when the speech is cut off, or after 15 s for a longer text (and not again at its end). A
// player that was not playing is left alone.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { buildDir, e2eHostBinary, launchHost, sleep, waitFor } from "./support.mjs";

const fakePlayerBinary = path.join(buildDir, "src/fake-mpris-player");
const RESUME_CAP_MS = 15_000;

/** A fake MPRIS player on the session bus: { calls: [{call, status, at}], next(name), stop() }. */
async function startFakePlayer(name, status) {
  const child = spawn(fakePlayerBinary, [name, status], { stdio: ["ignore", "pipe", "pipe"] });
  const calls = [];
  let buffer = "";
  let ready;
  const isReady = new Promise((resolve) => {
    ready = resolve;
  });
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    for (let newline = buffer.indexOf("\n"); newline >= 0; newline = buffer.indexOf("\n")) {
      const line = JSON.parse(buffer.slice(0, newline));
      buffer = buffer.slice(newline + 1);
      if (line.ready) ready();
      else calls.push(line);
    }
  });
  await Promise.race([
    isReady,
    sleep(5000).then(() => {
      throw new Error("the fake media player did not start (is there a session bus?)");
    }),
  ]);
  return {
    calls,
    next: (call, count = 1, timeout = RESUME_CAP_MS + 5000) =>
      waitFor(() => calls.filter((c) => c.call === call)[count - 1], {
        timeout,
        what: `the player's ${call}`,
      }),
    stop: async () => {
      child.kill("SIGTERM");
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}

/**
 * Watches the engine from the page without changing what it does: each utterance handed to it gets
 * listeners that note when it starts, ends or fails (page clock, same machine as the player's).
 */
const WATCH_ENGINE = `
  if (!window.__speechLog) {
    window.__speechLog = [];
    const engine = window.speechSynthesis;
    const handOver = engine.speak.bind(engine);
    engine.speak = (utterance) => {
      const entry = { text: utterance.text, lang: utterance.lang, voice: utterance.voice && utterance.voice.name, handedAt: Date.now() };
      window.__speechLog.push(entry);
      utterance.addEventListener("start", () => { entry.startedAt = Date.now(); });
      utterance.addEventListener("end", () => { entry.endedAt = Date.now(); });
      utterance.addEventListener("error", (e) => { entry.failedAt = Date.now(); entry.error = e.error; });
      handOver(utterance);
    };
  }`;

describe("spoken announcements in the host window", {
  skip: !existsSync(e2eHostBinary)
    ? "no host built with the end-to-end interface (scripts/test.sh)"
    : !existsSync(fakePlayerBinary)
      ? "no fake media player built"
      : false,
  timeout: 180_000,
}, () => {
  let host;
  let engine;

  const speechLog = () => host.driver.executeScript("return window.__speechLog || []");
  // The entry of the text handed over last by `speakInPage`, never an older one.
  let handedCount = 0;
  const speakInPage = async (text) => {
    const before = (await speechLog()).length;
    // Started from a plain script and followed by polling: the page's promise is not waited on
    // through WebDriver's asynchronous scripts, whose answers WebKit's driver can mix up.
    await host.driver.executeScript(
      `${WATCH_ENGINE}
       window.__BRUNORA_E2E__.speak(arguments[0]);`,
      text,
    );
    await waitFor(async () => (await speechLog()).some((e, i) => i >= before && e.text === text), {
      timeout: 10_000,
      what: "the text handed to the speech engine",
    });
    handedCount = (await speechLog()).length;
    return handedCount;
  };
  const lastSpeech = async () => (await speechLog())[handedCount - 1];
  const settled = (entry) => entry && (entry.endedAt || entry.failedAt);

  // Each scenario speaks in a window of its own: WebKitGTK's synthesizer here may hold back a
  // later utterance of the same page for many seconds, which is the engine's affair, not ours.
  const openWindow = async () => {
    await host?.stop();
    handedCount = 0;
    host = await launchHost({ binary: e2eHostBinary });
    await waitFor(() => host.driver.executeScript("return Boolean(window.__BRUNORA_E2E__)"), {
      timeout: 20_000,
      what: "the end-to-end page hook",
    });
  };

  before(async () => {
    host = await launchHost({ binary: e2eHostBinary });
    await waitFor(() => host.driver.executeScript("return Boolean(window.__BRUNORA_E2E__)"), {
      timeout: 20_000,
      what: "the end-to-end page hook",
    });
    engine = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const engine = window.speechSynthesis;
      if (!engine) return done({ present: false });
      const list = () => engine.getVoices().map((v) => ({ name: v.name, lang: v.lang }));
      if (list().length) return done({ present: true, voices: list() });
      engine.addEventListener("voiceschanged", () => done({ present: true, voices: list() }), { once: true });
      setTimeout(() => done({ present: true, voices: list() }), 2000);`);
    console.log(`speech engine: ${JSON.stringify(engine)}`);
  });

  after(async () => {
    await host?.stop();
  });

  test("the window's web view has a speech engine", () => {
    assert.equal(engine.present, true, "window.speechSynthesis is missing in this WebKitGTK");
  });

  test("a playing player is paused while the text is spoken and resumed after it, once", async () => {
    const player = await startFakePlayer("brunora_tests_a", "Playing");
    try {
      const text = "Merci d'avoir joué à la table 1. À bientôt !";
      assert.equal(await speakInPage(text), 1);
      const paused = await player.next("Pause", 1, 5000);
      const spoken = await lastSpeech();
      assert.equal(spoken.text, text);
      assert.equal(spoken.lang, "fr-FR");
      // The media is paused before the text reaches the engine.
      assert.ok(
        paused.at <= spoken.handedAt + 50,
        `paused at ${paused.at}, handed over at ${spoken.handedAt}`,
      );
      const resumed = await player.next("Play");
      const done = await waitFor(async () => settled(await lastSpeech()), {
        timeout: RESUME_CAP_MS,
        what: "the end of the speech",
      });
      const entry = await lastSpeech();
      console.log(`short text: ${JSON.stringify({ ...entry, pausedAt: paused.at, resumedAt: resumed.at })}`);
      assert.ok(entry.endedAt, `the speech failed (${entry.error}) instead of being spoken`);
      assert.ok(entry.startedAt && entry.endedAt - entry.startedAt > 500, "the engine really spoke the text");
      // Resumed after the speech, not at the cap.
      assert.ok(resumed.at >= done - 50, `resumed at ${resumed.at}, speech ended at ${done}`);
      assert.ok(resumed.at - entry.handedAt < RESUME_CAP_MS - 1000);
      await sleep(RESUME_CAP_MS - (Date.now() - entry.handedAt) + 1000);
      assert.deepEqual(
        player.calls.map((c) => c.call),
        ["Pause", "Play"],
      );
    } finally {
      await player.stop();
    }
  });

  test("a player that was not playing is neither paused nor resumed", async () => {
    await openWindow();
    const player = await startFakePlayer("brunora_tests_b", "Paused");
    try {
      await speakInPage("Petit rappel. Il vous reste dix minutes de jeu à la table 2.");
      await waitFor(async () => settled(await lastSpeech()), {
        timeout: RESUME_CAP_MS,
        what: "the end of the speech",
      });
      await sleep(1000);
      assert.deepEqual(player.calls, []);
    } finally {
      await player.stop();
    }
  });

  test("speech cut off resumes at once; a text longer than 15 s is resumed at 15 s while it goes on", async () => {
    await openWindow();
    const player = await startFakePlayer("brunora_tests_c", "Playing");
    const long = Array.from(
      { length: 8 },
      (_, i) =>
        `Mesdames et messieurs, le match numéro ${i + 1} commence maintenant à la table ${i + 1}. Bonne partie, et surtout, amusez-vous bien !`,
    ).join(" ");
    try {
      // Cut off by the engine's cancel, as when the page is left mid-sentence.
      await speakInPage(long);
      await player.next("Pause", 1, 5000);
      await waitFor(async () => (await lastSpeech()).startedAt, {
        timeout: 5000,
        what: "the start of the speech",
      });
      await host.driver.executeScript("window.speechSynthesis.cancel()");
      const cutAt = Date.now();
      const resumed = await player.next("Play", 1, 5000);
      const entry = await lastSpeech();
      console.log(`cut off: ${JSON.stringify({ ...entry, resumedAt: resumed.at })}`);
      assert.ok(settled(entry), "the engine reported the end of the cancelled speech");
      assert.ok(resumed.at - cutAt < 2000, "resumed right after the speech stopped");

      // Spoken to the end this time: resumed at the cap, while the voice goes on.
      await openWindow();
      await speakInPage(long);
      await player.next("Pause", 2, 5000);
      const handedAt = (await lastSpeech()).handedAt;
      const capped = await player.next("Play", 2, RESUME_CAP_MS + 5000);
      const atCap = await lastSpeech();
      console.log(`long text: ${JSON.stringify({ ...atCap, resumedAt: capped.at })}`);
      assert.ok(
        capped.at - handedAt >= RESUME_CAP_MS - 100,
        `resumed ${capped.at - handedAt} ms after the hand-over`,
      );
      assert.ok(
        capped.at - handedAt < RESUME_CAP_MS + 2000,
        `resumed ${capped.at - handedAt} ms after the hand-over`,
      );
      assert.equal(settled(atCap), undefined, "the voice was still speaking at 15 s");
      // Its end, when it comes after the cap, resumes nothing more.
      await host.driver.executeScript("window.speechSynthesis.cancel()");
      await waitFor(async () => settled(await lastSpeech()), {
        timeout: 5000,
        what: "the end of the long speech",
      });
      await sleep(1000);
      assert.deepEqual(
        player.calls.map((c) => c.call),
        ["Pause", "Play", "Pause", "Play"],
      );
    } finally {
      await host.driver.executeScript("window.speechSynthesis.cancel()").catch(() => {});
      await player.stop();
    }
  });
});
