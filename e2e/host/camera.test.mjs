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

/** A page of the window, reached through the inspector's page targets (the newest one is the page). */
async function connectInspector(port) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}/socket/1/1/WebPage`);
  const pending = new Map();
  let target = null;
  let next = 0;
  socket.on("message", (data) => {
    const message = JSON.parse(data.toString());
    if (message.method === "Target.targetCreated") target = message.params.targetInfo.targetId;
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
  await waitFor(() => target, { what: "the page target" });
  const send = (method, params) =>
    new Promise((ok) => {
      const id = ++next;
      pending.set(id, ok);
      const message = JSON.stringify({ id, method, params });
      socket.send(
        JSON.stringify({
          id: id + 100000,
          method: "Target.sendMessageToTarget",
          params: { targetId: target, message },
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
    await waitFor(
      () =>
        fetch(`http://127.0.0.1:${port}/`).then(
          (r) => r.ok,
          () => false,
        ),
      { timeout: 15000, what: "the inspector" },
    );
    page = await connectInspector(port);
    await waitFor(async () => (await page.evaluate("document.readyState")) === "complete", {
      what: "the page",
    });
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
