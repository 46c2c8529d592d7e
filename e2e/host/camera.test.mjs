// The camera in the real host window: the page of the packed origin may open the camera (mock
// devices stand in for the machine's), never the microphone, and a page of any other origin gets no
// capture device. A WebDriver session would answer the page's camera requests itself, so this test
// drives the page through WebKit's remote inspector instead, where the host decides every request.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import WebSocket from "ws";
import { freePort, hostBinary, origin, removeFolder, sleep, waitFor } from "./support.mjs";

/** A page of the window, reached through the inspector's page targets (the newest committed one is the page). */
async function connectInspector(port, socketPath) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}${socketPath}`);
  const pending = new Map();
  // Live targets in the order they appeared; a navigation may swap the page into a new process,
  // announced first as a provisional target and then committed in place of the old one.
  const targets = new Map();
  const current = () => [...targets].filter(([, t]) => !t.provisional).pop()?.[0] ?? null;
  let next = 0;
  socket.on("message", (data) => {
    const message = JSON.parse(data.toString());
    const params = message.params ?? {};
    if (message.method === "Target.targetCreated")
      targets.set(params.targetInfo.targetId, { provisional: Boolean(params.targetInfo.isProvisional) });
    if (message.method === "Target.targetDestroyed") targets.delete(params.targetId);
    if (message.method === "Target.didCommitProvisionalTarget") {
      targets.delete(params.oldTargetId);
      targets.set(params.newTargetId, { provisional: false });
    }
    if (message.method === "Target.dispatchMessageFromTarget") {
      const inner = JSON.parse(message.params.message);
      pending.get(inner.id)?.(inner);
      pending.delete(inner.id);
    }
  });
  await new Promise((ok, fail) => {
    socket.once("open", ok);
    socket.once("error", fail);
  });
  await waitFor(current, { timeout: 15000, what: "the page target" });
  // A page replaced during a navigation never answers: its questions end unanswered after a while.
  const send = (method, params) =>
    new Promise((ok) => {
      const id = ++next;
      pending.set(id, ok);
      setTimeout(() => {
        if (pending.delete(id)) ok({});
      }, 2000);
      const message = JSON.stringify({ id, method, params });
      socket.send(
        JSON.stringify({
          id: id + 100000,
          method: "Target.sendMessageToTarget",
          params: { targetId: current(), message },
        }),
      );
    });
  const evaluate = async (expression) => {
    const answer = await send("Runtime.evaluate", { expression, returnByValue: true });
    return answer.result?.result?.value;
  };
  return { evaluate, close: () => socket.close() };
}

// Starts the captures in the page and answers, once all have ended, what each gave.
async function tryCaptures(page, list) {
  await page.evaluate(`(() => {
    window.__captures = null;
    const list = ${JSON.stringify(list)};
    const devices = navigator.mediaDevices;
    if (!devices) { window.__captures = ["no mediaDevices"]; return 1; }
    Promise.all(list.map((c) => devices.getUserMedia(c).then(
      (s) => { const kinds = s.getTracks().map((t) => t.kind).join("+"); s.getTracks().forEach((t) => t.stop()); return kinds; },
      (e) => e.name,
    ))).then((all) => { window.__captures = all; });
    return 1;
  })()`);
  const text = await waitFor(() => page.evaluate("window.__captures && JSON.stringify(window.__captures)"), {
    what: "the captures",
  });
  return JSON.parse(text);
}

describe("host camera", { timeout: 120000 }, () => {
  let host;
  let home;
  let server;
  let page;

  before(async () => {
    server = createServer((_request, response) => {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end("<!doctype html><title>other</title><p>other origin</p>");
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    home = mkdtempSync(path.join(tmpdir(), "brunora-camera-"));
    const port = await freePort();
    host = spawn(hostBinary, [], {
      env: {
        ...process.env,
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CACHE_HOME: path.join(home, "cache"),
        WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
        BRUNORA_MOCK_CAPTURE_DEVICES: "1",
      },
      stdio: "ignore",
    });
    // The inspector answers before the window's page is listed; its socket is known once it is.
    const socketPath = await waitFor(
      () =>
        fetch(`http://127.0.0.1:${port}/`).then(
          async (r) => (r.ok && /\/socket\/\d+\/\d+\/WebPage/.exec(await r.text())?.[0]) || null,
          () => null,
        ),
      { timeout: 15000, what: "the window's page in the inspector" },
    );
    page = await connectInspector(port, socketPath);
    // The window shows a blank page before the packed one: wait for the packed page itself.
    await waitFor(
      async () =>
        (await page.evaluate("document.readyState + ' ' + location.origin")) === `complete ${origin}`,
      { timeout: 15000, what: "the packed page" },
    );
  });

  after(async () => {
    page?.close();
    if (host && host.exitCode === null) {
      host.kill("SIGTERM");
      await Promise.race([new Promise((done) => host.once("exit", done)), sleep(5000)]);
    }
    await new Promise((done) => server?.close(done));
    if (home) await removeFolder(home);
  });

  test("the packed page opens the camera, and neither the microphone nor both", async () => {
    assert.equal(await page.evaluate("location.origin"), origin);
    assert.equal(await page.evaluate("window.isSecureContext"), true);
    assert.deepEqual(
      await tryCaptures(page, [{ video: true }, { audio: true }, { video: true, audio: true }]),
      ["video", "NotAllowedError", "NotAllowedError"],
    );
  });

  test("a page of another origin gets no camera", async () => {
    const other = `http://127.0.0.1:${server.address().port}/`;
    await page.evaluate(`location.href = ${JSON.stringify(other)}; 1`);
    await waitFor(async () => (await page.evaluate("location.href").catch(() => null)) === other, {
      timeout: 10000,
      what: "the other page",
    });
    assert.deepEqual(await tryCaptures(page, [{ video: true }]), ["NotAllowedError"]);
  });
});
