// The loyalty desk and the messages to customers in Chromium against the local back-end: a card is
// found by showing its QR code to a fake camera (a video file drawn from the card's address at run
// time), a purchase is recorded on it, and a message to every customer is confirmed, then queued
// once per customer in the back-end's WhatsApp outbox.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import QRCode from "qrcode";
import { DEMO, startBackend } from "../support/backend.mjs";
import { CHROMIUM_ARGS, openInterface } from "../support/browser.mjs";
import { apiLogin, apiRequest, signInToTab } from "../support/session.mjs";

const TIMEOUT = 20_000;
/** Set to a folder to keep pictures of the two screens. */
const SHOTS = process.env.E2E_SCREENSHOT_DIR;

const WIDTH = 640;
const HEIGHT = 480;

/**
 * One still frame of a Y4M video (4:2:0, grey) showing the QR code of `text` in the middle, black
 * modules on white with a quiet zone; Chromium's fake camera plays it in a loop.
 */
function qrFrameY4m(text) {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: "M" });
  const size = modules.size;
  const scale = Math.floor(Math.min(WIDTH, HEIGHT) / (size + 8));
  const left = Math.floor((WIDTH - size * scale) / 2);
  const top = Math.floor((HEIGHT - size * scale) / 2);
  const luma = Buffer.alloc(WIDTH * HEIGHT, 235);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      if (!modules.get(y, x)) continue;
      for (let dy = 0; dy < scale; dy++)
        luma.fill(
          16,
          (top + y * scale + dy) * WIDTH + left + x * scale,
          (top + y * scale + dy) * WIDTH + left + (x + 1) * scale,
        );
    }
  const chroma = Buffer.alloc((WIDTH / 2) * (HEIGHT / 2) * 2, 128);
  const header = Buffer.from(`YUV4MPEG2 W${WIDTH} H${HEIGHT} F10:1 Ip A1:1 C420jpeg\n`);
  return Buffer.concat([header, Buffer.from("FRAME\n"), luma, chroma]);
}

let backend;
let ui;
let videoDir;

const shown = (page, text) => page.getByText(text, { exact: true }).filter({ visible: true });

async function shot(page, name) {
  if (!SHOTS) return;
  await mkdir(SHOTS, { recursive: true });
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

const signIn = (page, account) => signInToTab(page, ui.url, account);

async function cardByCode(code) {
  const token = await apiLogin(backend.apiUrl, DEMO.staff);
  const answer = await apiRequest(
    backend.apiUrl,
    token,
    "GET",
    `/loyalty/cards/code/${encodeURIComponent(code)}`,
  );
  assert.equal(answer.status, 200);
  return answer.body.result;
}

async function outbox() {
  const answer = await backend.control("GET", `/__test/outbox?organization=${DEMO.organization}`);
  return answer.messages;
}

describe("loyalty: the camera scanner and the messages to customers", () => {
  before(async () => {
    backend = await startBackend();
    await backend.reset("demo");
    // The QR code of the card's public address, as printed on the card.
    const card = await cardByCode("KR-DEMO001");
    videoDir = await mkdtemp(join(tmpdir(), "brunora-qr-"));
    const video = join(videoDir, "card.y4m");
    await writeFile(video, qrFrameY4m(card.qrCodeValue));
    ui = await openInterface({
      launchOptions: {
        args: [
          ...CHROMIUM_ARGS,
          "--use-fake-device-for-media-stream",
          "--use-fake-ui-for-media-stream",
          `--use-file-for-fake-video-capture=${video}`,
        ],
        permissions: ["camera"],
      },
    });
    // Every camera stream the page opens is kept, to see that the scanner turns it off.
    await ui.context.addInitScript(() => {
      const streams = [];
      window.__cameraStreams = streams;
      const devices = navigator.mediaDevices;
      if (!devices) return;
      const original = devices.getUserMedia.bind(devices);
      devices.getUserMedia = async (constraints) => {
        const stream = await original(constraints);
        streams.push(stream);
        return stream;
      };
    });
  });

  after(async () => {
    await ui?.close();
    await backend?.stop();
    if (videoDir) await rm(videoDir, { recursive: true, force: true });
  });

  it("finds a card by its QR code through the camera, which stops after the read, and adds a purchase", async () => {
    const { page } = ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await signIn(page, DEMO.staff);
    await page.getByTestId("more-tile-loyalty").click();
    await shown(page, "Créer une carte").waitFor({ timeout: TIMEOUT });
    await shot(page, "loyalty-new-card");

    await page.getByTestId("loyalty-tab-achat").click();
    await page.getByTestId("purchase-scan").click();
    const summary = page.getByTestId("card-summary");
    await summary.waitFor({ timeout: TIMEOUT });
    await summary.getByText("KR-DEMO001", { exact: true }).waitFor();
    await summary.getByText("Rakoto Jean", { exact: true }).waitFor();
    await summary.getByText("3 / 10 achats", { exact: true }).waitFor();
    assert.equal(await page.getByTestId("purchase-search").inputValue(), "KR-DEMO001");
    await page.getByTestId("qr-scanner").waitFor({ state: "detached", timeout: TIMEOUT });
    const tracks = await page.evaluate(() =>
      window.__cameraStreams.flatMap((s) => s.getTracks().map((t) => t.readyState)),
    );
    assert.ok(tracks.length >= 1, "the camera was opened");
    assert.ok(
      tracks.every((state) => state === "ended"),
      `every camera track ended: ${tracks}`,
    );

    await page.getByTestId("purchase-amount").fill("12 000");
    await page.getByTestId("purchase-note").fill("Menu crêpe complète");
    await page.getByTestId("purchase-add").click();
    await page.getByText("Achat enregistré.", { exact: true }).waitFor({ timeout: TIMEOUT });
    await shot(page, "loyalty-purchase");
    await page.getByRole("button", { name: "OK", exact: true }).click();
    await summary.getByText("4 / 10 achats", { exact: true }).waitFor({ timeout: TIMEOUT });
    const stored = await cardByCode("KR-DEMO001");
    assert.equal(stored.currentStampCount, 4);

    await page.getByTestId("loyalty-tab-cartes").click();
    await page.getByTestId("card-row-KR-DEMO001").waitFor({ timeout: TIMEOUT });
    await shot(page, "loyalty-cards");
    assert.deepEqual(pageErrors, []);
  });

  it("a message to every customer is confirmed with their number, then queued once per customer", async () => {
    const { page } = ui;
    await backend.reset("demo");
    await signIn(page, DEMO.admin);
    await page.getByTestId("more-tile-notifs").click();
    await shown(page, "Notifications clients").waitFor({ timeout: TIMEOUT });
    await page.getByTestId("notification-message").fill("  Soirée crêpes vendredi !  ");
    await shot(page, "notifications");
    await page.getByTestId("notification-send").click();

    const confirmation = page.getByRole("alert");
    await confirmation
      .getByText("Envoyer à tous les clients ?", { exact: true })
      .waitFor({ timeout: TIMEOUT });
    await confirmation
      // The confirmation shows the message it sends, as the field holds it.
      .getByText(/^Ce message sera envoyé à 3 clients sur WhatsApp\.\s+Soirée crêpes vendredi !$/u)
      .waitFor();
    await shot(page, "notifications-confirm");
    assert.equal((await outbox()).length, 0, "nothing is queued before the confirmation");
    await confirmation.getByRole("button", { name: "Envoyer", exact: true }).click();
    await shown(page, "Message mis en file pour 3 clients.").waitFor({ timeout: TIMEOUT });

    const messages = await outbox();
    const broadcast = messages.filter((m) => m.kind === "broadcast");
    assert.equal(broadcast.length, 3);
    assert.deepEqual(broadcast.map((m) => m.phone).sort(), [
      "+261320000002",
      "+261330000004",
      "+261340000001",
    ]);
    for (const m of broadcast) {
      assert.equal(m.text, "Soirée crêpes vendredi !");
      assert.equal(m.status, "PENDING");
    }
  });

  it("a new card with a first purchase, its welcome queued while WhatsApp is not linked, then failed", async () => {
    const { page } = ui;
    await backend.reset("demo");
    await signIn(page, DEMO.staff);
    await page.getByTestId("more-tile-loyalty").click();
    await page.getByTestId("new-card-name").fill("Hanta");
    await page.getByTestId("new-card-phone").fill("341111111");
    assert.equal(await page.getByTestId("new-card-phone").inputValue(), "34 11 11 11 1");
    await page.getByTestId("new-card-amount").fill("8 000");
    await page.getByTestId("new-card-create").click();
    const done = page.getByRole("alert");
    await done
      .getByText("Carte créée. WhatsApp non connecté — envoyez manuellement.", { exact: true })
      .waitFor({ timeout: TIMEOUT });
    await done.getByRole("button", { name: "OK", exact: true }).click();
    const summary = page.getByTestId("card-summary");
    await summary.getByText("Hanta", { exact: true }).waitFor({ timeout: TIMEOUT });
    await summary.getByText("1 / 10 achats", { exact: true }).waitFor();
    const code = await page.getByTestId("purchase-search").inputValue();
    assert.match(code, /^KR-/);

    const [welcome] = (await outbox()).filter((m) => m.kind === "welcome");
    assert.equal(welcome.phone, "+261341111111");
    assert.equal(welcome.status, "PENDING");
    await page.getByTestId("loyalty-tab-cartes").click();
    const row = page.getByTestId(`card-row-${code}`);
    await row.getByText("📤 WhatsApp en attente d'envoi", { exact: true }).waitFor({ timeout: TIMEOUT });

    await backend.control("POST", `/__test/outbox/${encodeURIComponent(welcome.id)}`, { status: "FAILED" });
    await page.getByTestId("cards-search-button").click();
    await row.getByText("⚠ WhatsApp échec — sera réessayé", { exact: true }).waitFor({ timeout: TIMEOUT });
  });
});
