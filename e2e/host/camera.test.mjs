// The camera in the real host window: the page of the packed origin may open the camera (a mock
// device stands in for the machine's), never the microphone or the screen, and a page of any other
// origin gets no capture device at all.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, describe, test } from "node:test";
import { launchHost, origin, waitFor } from "./support.mjs";

const capture = (driver, constraints, display = false) =>
  driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const devices = navigator.mediaDevices;
     if (!devices) { done({ secure: window.isSecureContext, error: "no mediaDevices" }); return; }
     const ask = arguments[1] ? devices.getDisplayMedia(arguments[0]) : devices.getUserMedia(arguments[0]);
     ask.then(
       (stream) => {
         const kinds = stream.getTracks().map((t) => t.kind);
         for (const t of stream.getTracks()) t.stop();
         done({ secure: window.isSecureContext, kinds });
       },
       (error) => done({ secure: window.isSecureContext, error: error.name }),
     );`,
    constraints,
    display,
  );

describe("host camera", { timeout: 120000 }, () => {
  let host;
  let server;
  let otherPage;

  before(async () => {
    server = createServer((_request, response) => {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end("<!doctype html><title>other</title><p>other origin</p>");
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    otherPage = `http://127.0.0.1:${server.address().port}/`;
    host = await launchHost({ env: { BRUNORA_MOCK_CAPTURE_DEVICES: "1" } });
  });

  after(async () => {
    await host?.stop();
    await new Promise((done) => server?.close(done));
  });

  test("the packed page opens the camera, and only the camera", async () => {
    const { driver } = host;
    assert.equal(await driver.getCurrentUrl(), `${origin}/index.html`);
    const camera = await capture(driver, { video: true });
    assert.deepEqual(camera, { secure: true, kinds: ["video"] });
    assert.equal((await capture(driver, { audio: true })).error, "NotAllowedError");
    assert.equal((await capture(driver, { video: true, audio: true })).error, "NotAllowedError");
    const screen = await capture(driver, { video: true }, true);
    assert.ok(screen.error, `the screen is refused: ${JSON.stringify(screen)}`);
  });

  test("a page of another origin gets no camera", async () => {
    const { driver } = host;
    await driver.get(otherPage);
    await waitFor(async () => (await driver.getCurrentUrl()) === otherPage, { what: "the other page" });
    const answer = await capture(driver, { video: true });
    assert.equal(answer.error, "NotAllowedError", JSON.stringify(answer));
  });
});
