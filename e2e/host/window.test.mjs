// The real host window under Xvfb: packed documents at the fixed origin, the
// window's title and size, the bridge's answers and rejections, desktop
// notifications on a private session bus, and the end of the process.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  closeWindow,
  findWindow,
  hostBinary,
  launchHost,
  origin,
  packedDistDir,
  removeFolder,
  sleep,
  startNotificationServer,
  waitFor,
  windowPixels,
  windowTitle,
} from "./support.mjs";

describe("host window", { timeout: 120000 }, () => {
  let host;
  let notifications;

  before(async () => {
    notifications = await startNotificationServer();
    host = await launchHost();
  });

  after(async () => {
    await host?.stop();
    await notifications?.stop();
  });

  test("shows the packed entry document at the fixed origin", async () => {
    const { driver } = host;
    assert.equal(await driver.getCurrentUrl(), `${origin}/index.html`);
    const page = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const read = (address) => fetch(address).then(async (r) => ({
        status: r.status,
        type: r.headers.get("content-type"),
        allowOrigin: r.headers.get("access-control-allow-origin"),
        policy: r.headers.get("content-security-policy"),
        text: await r.text(),
      }));
      Promise.all([read("/index.html"), read("/Demo/Tables?x=1#y")]).then(
        ([entry, screen]) => done({ origin: location.origin, entry, screen }),
        (error) => done({ error: String(error) }),
      );`);
    assert.equal(page.error, undefined);
    assert.equal(page.origin, origin);
    const packed = readFileSync(path.join(packedDistDir(), "index.html"), "utf8");
    assert.equal(page.entry.status, 200);
    assert.equal(page.entry.type, "text/html");
    assert.equal(page.entry.allowOrigin, origin);
    assert.equal(page.entry.policy, null);
    assert.equal(page.entry.text, packed);
    // An interface screen's address answers the entry document.
    assert.equal(page.screen.text, packed);
    assert.equal(page.screen.type, "text/html");
  });

  test("serves a screen's chunk by its hashed name as a script kept for good", async () => {
    const dist = packedDistDir();
    const entryScript = readFileSync(path.join(dist, "index.html"), "utf8").match(
      /<script[^>]*\ssrc="([^"]+)"/,
    )[1];
    const chunk = readdirSync(path.join(dist, "assets"))
      .map((name) => `/assets/${name}`)
      .find((name) => name.endsWith(".js") && name !== entryScript);
    assert.ok(chunk, "the build has chunks besides the first script");
    const answers = await host.driver.executeAsyncScript(
      `
      const done = arguments[arguments.length - 1];
      const read = (address) => fetch(address).then(async (r) => ({
        status: r.status,
        type: r.headers.get("content-type"),
        caching: r.headers.get("cache-control"),
        text: await r.text(),
      }));
      Promise.all([read(arguments[0]), read("/index.html")]).then(
        ([chunk, entry]) => done({ chunk, entry }),
        (error) => done({ error: String(error) }),
      );`,
      chunk,
    );
    assert.equal(answers.error, undefined);
    assert.equal(answers.chunk.status, 200);
    assert.equal(answers.chunk.type, "text/javascript");
    assert.equal(answers.chunk.caching, "public, max-age=31536000, immutable");
    assert.equal(answers.chunk.text, readFileSync(path.join(dist, chunk), "utf8"));
    assert.equal(answers.entry.caching, "no-cache");
  });

  test("opens the window main with its title and size limits", async () => {
    const window = await waitFor(() => findWindow(windowTitle), { what: "the window" });
    assert.deepEqual(
      { width: window.width, height: window.height, minWidth: window.minWidth, minHeight: window.minHeight },
      { width: 1280, height: 800, minWidth: 1024, minHeight: 700 },
    );
    assert.equal(findWindow("Brunora - Caisse"), null, "the title uses an em dash, not a hyphen");
  });

  test("answers the page's calls and rejects with plain strings", async () => {
    const present = await host.driver.executeScript("return window.__BRUNORA_HOST__ === true");
    assert.equal(present, true);
    assert.deepEqual(await host.invoke("plugin:app|version"), { ok: true, value: "0.1.0" });
    assert.deepEqual(await host.invoke("get_platform"), { ok: true, value: "windows" });
    // The USB commands answer from a worker, through the main loop.
    const usb = await host.invoke("list_usb_printers");
    assert.equal(usb.ok, true, usb.error);
    assert.ok(Array.isArray(usb.value));
    assert.deepEqual(await host.invoke("plugin:window|set_title", { value: "x" }), {
      ok: false,
      error: "Command plugin:window|set_title not allowed by ACL",
      type: "string",
    });
    assert.deepEqual(await host.invoke("no_such_command"), {
      ok: false,
      error: "Command no_such_command not found",
      type: "string",
    });
    assert.deepEqual(await host.invoke("plugin:app|bundle_type"), {
      ok: false,
      error: "Command bundle_type not found",
      type: "string",
    });
    const badBytes = await host.invoke("windows_print_raw", { printerName: "Caisse", data: [27, 256] });
    assert.equal(badBytes.ok, false);
    assert.match(badBytes.error, /`data`.*`windows_print_raw`/);
  });

  test("never answers a call that carries a wrong invocation key", async () => {
    // A right call sent after it is handled after it: once that one has its answer, the wrong one
    // has had its turn, however slow the machine.
    const outcome = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      let wrong = "no answer";
      const message = JSON.stringify({ key: "0".repeat(32), cmd: "get_platform", args: {} });
      window.webkit.messageHandlers.brunora.postMessage(message).then(
        () => { wrong = "answered"; },
        () => { wrong = "rejected"; },
      );
      window.__BRUNORA_INTERNALS__.invoke("get_platform", {}).then(
        () => setTimeout(() => done(wrong)),
        (error) => done("the right call failed: " + error),
      );`);
    assert.equal(outcome, "no answer");
    await waitFor(() => /wrong invocation key/.test(host.stderr()), { what: "the dropped call in the log" });
  });

  test("shows a notification through the desktop's notification server", async () => {
    const permission = await host.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      Notification.requestPermission().then(done, (error) => done("failed: " + error));`);
    assert.equal(permission, "granted");
    assert.equal(await host.driver.executeScript("return Notification.permission"), "granted");
    const before = notifications.shown.length;
    await host.driver.executeScript(
      'new Notification("\u{1F95E} Nouvelle commande", { body: "CMD-0042 \u00b7 Rija \u00b7 Livraison \u00b7 12\u202f500 Ar" })',
    );
    const shown = await notifications.next(before + 1);
    assert.equal(shown.summary, "\u{1F95E} Nouvelle commande");
    assert.equal(shown.body, "CMD-0042 \u00b7 Rija \u00b7 Livraison \u00b7 12\u202f500 Ar");
  });

  test("closing the window ends the process with exit code 0", async () => {
    const window = await waitFor(() => findWindow(windowTitle), { what: "the window" });
    closeWindow(window.id);
    const ended = await Promise.race([host.exited, sleep(10000).then(() => "still running")]);
    assert.deepEqual(ended, { code: 0, signal: null });
  });
});

describe("host start", () => {
  test("ends with exit code 101 when the window cannot be opened", () => {
    const result = spawnSync(hostBinary, [], {
      env: { ...process.env, DISPLAY: "", WAYLAND_DISPLAY: "" },
      encoding: "utf8",
      timeout: 20000,
    });
    assert.equal(result.status, 101);
    assert.match(result.stderr, /could not be run/);
  });
});

describe("host window start", { timeout: 120000 }, () => {
  // The page's background colour (the interface theme's "background").
  const pageBackground = "#f4f4f4";
  // The sign-in screen shows hundreds of colours; the start-up mark, a short grey word, a few dozen.
  const contentColours = 96;

  test("shows the page background and its start-up mark until the content, never a blank window", async () => {
    const home = mkdtempSync(path.join(tmpdir(), "brunora-start-"));
    const host = spawn(hostBinary, [], {
      env: {
        ...process.env,
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CACHE_HOME: path.join(home, "cache"),
      },
      stdio: "ignore",
    });
    try {
      const window = await waitFor(() => findWindow(windowTitle), {
        interval: 5,
        timeout: 30000,
        what: "the window",
      });
      const frames = [];
      const deadline = Date.now() + 30000;
      while (Date.now() < deadline) {
        const shown = windowPixels(window.id);
        if (shown.viewable) frames.push(shown);
        if (shown.colours >= contentColours) break;
        await sleep(10);
      }
      assert.ok(frames.length > 0 && frames.at(-1).colours >= contentColours, "the content shows");
      for (const frame of frames) assert.equal(frame.dominant, pageBackground, JSON.stringify(frame));
      assert.ok(
        frames.some((f) => f.colours > 1 && f.colours < contentColours),
        "the start-up mark shows before the content",
      );
    } finally {
      host.kill("SIGTERM");
      await new Promise((resolve) => (host.exitCode !== null ? resolve() : host.once("exit", resolve)));
      await removeFolder(home);
    }
  });
});

describe("host profile", { timeout: 120000 }, () => {
  test("keeps the interface's local storage from one start to the next", async () => {
    const profile = mkdtempSync(path.join(tmpdir(), "brunora-profile-"));
    try {
      const first = await launchHost({ profile });
      try {
        await first.driver.executeScript('localStorage.setItem("brunora.test", "kept")');
        await sleep(300);
        closeWindow((await waitFor(() => findWindow(windowTitle), { what: "the window" })).id);
        assert.deepEqual(await first.exited, { code: 0, signal: null });
      } finally {
        await first.stop();
      }
      // WebKit's helper processes outlive the host briefly; a new start must still see the value.
      const second = await launchHost({ profile, args: ["--unknown", "https://example.com/", "-x"] });
      try {
        assert.equal(
          await second.driver.executeScript('return localStorage.getItem("brunora.test")'),
          "kept",
        );
        // The address given on the command line is ignored: the packed page shows (the interface
        // replaces its address with its own route's once it is drawn).
        assert.match(await second.driver.getCurrentUrl(), new RegExp(`^${origin}/(index\\.html)?$`));
      } finally {
        await second.stop();
      }
    } finally {
      await removeFolder(profile);
    }
  });
});
