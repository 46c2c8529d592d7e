// The screens on a slow link: every answer of the local back-end reaches the page late by a seeded
// random 0.5–4 s (E2E_SLOW_SEED replays a run; "random" takes a fresh seed). On the main road of each screen, boxes and sheets
// are switched and buttons pressed twice while answers are on their way. Each write has its effect
// once (read back from the back-end), no box, sheet or card shows a target other than the one last
// opened, what was typed is kept, no transport code is shown and nothing is thrown.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { apiOk, signInToTab, submitSignIn } from "../support/session.mjs";
import { dismissAlerts, slowSeed } from "../support/slowLink.mjs";
import { slowLinkSuite } from "../support/slowSuite.mjs";

const TIMEOUT = 20_000;
const SEED = slowSeed();

/** Waits (hard) until the field reads `value`: the switch the scenario makes did happen. */
async function reads(field, value, what) {
  const deadline = Date.now() + 5_000;
  let last = null;
  while (Date.now() < deadline) {
    last = await field.inputValue({ timeout: 1_000 }).catch(() => null);
    if (last === value) return;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.fail(`${what}: reads ${JSON.stringify(last)}, not ${JSON.stringify(value)}`);
}

/** A press, after closing the alert an answer may have brought meanwhile (as the user would). */
async function clickThrough(page, locator) {
  try {
    await locator.click({ timeout: 3_000 });
  } catch {
    await dismissAlerts(page);
    await locator.click({ timeout: 3_000 });
  }
}

/** A double press, the second one while the first one's answer is on its way. */
async function pressTwice(locator) {
  await locator.click();
  await locator.click({ force: true, timeout: 2_000 }).catch(() => {});
}

describe(`screens on a slow link (seed ${SEED})`, () => {
  const suite = slowLinkSuite({ seed: SEED });
  const { api, slow, expectThat, finish } = suite;

  /** Lets every answer held arrive, with the alerts they bring seen and closed. */
  async function settle(page) {
    await suite.link.settled();
    await page.waitForTimeout(300);
    await suite.watch.look();
  }

  it("menu editor: a group made once, a box switched keeps the new box, what was typed stays", async () => {
    const { page } = suite.ui;
    const groups = await api(DEMO.admin, "GET", "/modifiers");
    const [first, second] = groups;
    const [category] = await api(DEMO.admin, "GET", "/menu");
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MenuTab" });
    await page.getByTestId("menu-screen").waitFor({ timeout: TIMEOUT });
    await page.getByTestId("menu-tab-modifiers").click();
    await page.getByTestId(`group-card-${second.name}`).waitFor({ timeout: TIMEOUT });
    await slow(page);

    // A new group, pressed twice; the next one typed while the answer is on its way.
    const newGroup = page.getByTestId("new-group");
    const groupName = newGroup.getByLabel("Nom (ex: Suppléments, Format)");
    await groupName.fill("Garnitures lentes");
    await pressTwice(page.getByTestId("group-create"));
    await groupName.fill("Sauces");
    await settle(page);
    await dismissAlerts(page);
    const made = (await api(DEMO.admin, "GET", "/modifiers")).filter((g) => g.name === "Garnitures lentes");
    await expectThat(made.length === 1, `"Créer le groupe" pressed twice made ${made.length} groups`);
    await expectThat(
      (await groupName.inputValue()) === "Sauces",
      "the name typed during the save was emptied",
    );

    // A group's box saved, then another group's box opened while the answer is on its way.
    const firstCard = page.getByTestId(`group-card-${first.name}`);
    await firstCard.getByText("Modifier", { exact: true }).click();
    await firstCard.getByLabel("Nom du groupe").fill(`${first.name} lente`);
    await pressTwice(firstCard.getByText("Enregistrer", { exact: true }));
    const secondCard = page.getByTestId(`group-card-${second.name}`);
    await clickThrough(page, secondCard.getByText("Modifier", { exact: true }));
    await reads(secondCard.getByLabel("Nom du groupe"), second.name, "the second box opened");
    await settle(page);
    await dismissAlerts(page);
    await expectThat(
      (await secondCard.getByText("Enregistrer", { exact: true }).count()) === 1,
      `the late save of "${first.name}" closed the box of "${second.name}" opened since`,
    );
    const renamed = (await api(DEMO.admin, "GET", "/modifiers")).filter(
      (g) => g.name === `${first.name} lente`,
    );
    await expectThat(renamed.length === 1, `the group's save reached the back-end ${renamed.length} times`);

    // "Créer l'article" pressed twice; the next article typed while the answer is on its way.
    await page.getByTestId("menu-tab-articles").click();
    await page.getByTestId("new-item-fold").click();
    await page.getByTestId("new-item-category").click();
    await page.locator('[aria-modal="true"]').getByText(category.name, { exact: true }).click();
    await page.getByTestId("new-item-name").fill("Crêpe lente");
    await page.getByTestId("new-item-price").fill("7 000");
    await pressTwice(page.getByTestId("new-item-create"));
    await page.getByTestId("new-item-name").fill("Crêpe suivante");
    await settle(page);
    await dismissAlerts(page);
    const items = (await api(DEMO.admin, "GET", "/menu")).flatMap((c) => c.items ?? []);
    const made2 = items.filter((i) => i.name === "Crêpe lente");
    await expectThat(made2.length === 1, `"Créer l'article" pressed twice made ${made2.length} articles`);
    const typed = await page
      .getByTestId("new-item-name")
      .inputValue({ timeout: 2_000 })
      .catch(() => null);
    await expectThat(
      typed === "Crêpe suivante",
      `the article name typed during the save reads ${JSON.stringify(typed)}`,
    );
    await finish();
  });

  it("stock: a restock pressed twice is recorded once; a supplier's late save leaves the draft opened since", async () => {
    const { page } = suite.ui;
    const stores = await api(DEMO.admin, "GET", "/stores");
    const store = stores.find((s) => s.name === "Analakely");
    const ingredients = await api(DEMO.admin, "GET", "/stock/ingredients");
    const lait = ingredients.find((i) => i.name === "Lait");
    const movements = () =>
      api(DEMO.admin, "GET", `/stock/ingredients/${lait.id}/movements?storeId=${store.id}`).then((list) =>
        list.filter((m) => m.type === "RESTOCK"),
      );
    const before = (await movements()).length;
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "StockTab" });
    await page.getByTestId("stock-level-Lait").waitFor({ timeout: TIMEOUT });
    await slow(page);

    await page.getByTestId("stock-level-Lait").click();
    const sheet = page.getByTestId("stock-sheet");
    await sheet.getByTestId("stock-quantity").waitFor({ timeout: TIMEOUT });
    await sheet.getByTestId("stock-quantity").fill("2");
    await sheet.getByTestId("stock-cost").fill("6 000");
    await pressTwice(sheet.getByTestId("stock-save"));
    await settle(page);
    await dismissAlerts(page);
    const after = (await movements()).length;
    await expectThat(after - before === 1, `the restock pressed twice was recorded ${after - before} times`);

    // A new supplier saved, then an existing one opened for editing while the answer is on its way.
    await sheet.waitFor({ state: "detached", timeout: TIMEOUT }).catch(() => {});
    await page.getByTestId("stock-tab-manage").click();
    await page.getByTestId("supplier-new").click({ timeout: TIMEOUT });
    const editor = page.getByTestId("supplier-editor");
    await editor.getByLabel("Nom", { exact: true }).fill("Fournisseur lent");
    await pressTwice(editor.getByTestId("supplier-save"));
    await clickThrough(
      page,
      page.getByTestId("supplier-row-Boissons Import").getByText("Éditer", { exact: true }),
    );
    await reads(editor.getByLabel("Nom", { exact: true }), "Boissons Import", "the other supplier opened");
    await settle(page);
    await dismissAlerts(page);
    const suppliers = await api(DEMO.admin, "GET", "/stock/suppliers");
    const made = suppliers.filter((s) => s.name === "Fournisseur lent");
    await expectThat(made.length === 1, `the supplier saved twice was made ${made.length} times`);
    const draftName = (await editor.count())
      ? await editor.getByLabel("Nom", { exact: true }).inputValue()
      : null;
    await expectThat(
      draftName === "Boissons Import",
      `the supplier draft opened since shows ${JSON.stringify(draftName)}, not "Boissons Import"`,
    );
    await finish();
  });

  it("loyalty: a purchase pressed twice lands once on its card; the next card searched stays with its amount", async () => {
    const { page } = suite.ui;
    const card = (code) => api(DEMO.staff, "GET", `/loyalty/cards/code/${code}`);
    const stampsBefore = (await card("KR-DEMO001")).currentStampCount;
    const otherBefore = (await card("KR-DEMO002")).currentStampCount;
    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "MoreTab" });
    await page.getByTestId("more-tile-loyalty").click();
    await page.getByTestId("loyalty-tab-achat").click();
    await slow(page);

    const search = page.getByTestId("purchase-search");
    const summary = page.getByTestId("card-summary");
    await search.fill("KR-DEMO001");
    await clickThrough(page, page.getByTestId("purchase-search-button"));
    await summary.getByText("KR-DEMO001", { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByTestId("purchase-amount").fill("12 000");
    await pressTwice(page.getByTestId("purchase-add"));
    // The next customer's card, looked up while the purchase's answer is on its way.
    await search.fill("KR-DEMO002");
    await clickThrough(page, page.getByTestId("purchase-search-button"));
    await summary.getByText("KR-DEMO002", { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByTestId("purchase-amount").fill("5 000");
    await settle(page);
    await dismissAlerts(page);

    const stamps = (await card("KR-DEMO001")).currentStampCount - stampsBefore;
    await expectThat(stamps === 1, `the purchase pressed twice gave ${stamps} stamps`);
    await expectThat(
      (await card("KR-DEMO002")).currentStampCount === otherBefore,
      "the next card got a purchase",
    );
    await expectThat(
      (await summary.getByText("KR-DEMO002", { exact: true }).count()) === 1,
      "the card shown is not the one searched last",
    );
    const amount = await page
      .getByTestId("purchase-amount")
      .inputValue()
      .catch(() => null);
    await expectThat(
      amount === "5 000",
      `the amount typed for the card shown reads ${JSON.stringify(amount)}`,
    );
    await finish();
  });

  /** A new card with its first purchase typed, created on the slow link with the answer of `lost` lost. */
  async function newCardLost(page, lost, phone) {
    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "MoreTab" });
    await page.getByTestId("more-tile-loyalty").click();
    await slow(page);
    await suite.loseAnswer(lost);
    await page.getByTestId("new-card-phone").fill(phone);
    await page.getByTestId("new-card-amount").fill("15000");
    await page.getByTestId("new-card-create").click();
  }
  const modal = (page, text) => page.locator('[aria-modal="true"]').filter({ hasText: text }).first();
  /** The card of `phone` as the back-end has it, with the stamps its purchases gave. */
  async function cardOf(phone) {
    const found = await api(DEMO.staff, "GET", `/loyalty/cards/search?q=${encodeURIComponent(phone)}`);
    await expectThat(
      found.currentStampCount === 1,
      `the first purchase gave ${found.currentStampCount} stamps`,
    );
    return found;
  }

  it("loyalty: a new card's first purchase whose answer was lost is read back from Achat and lands once", async () => {
    const { page } = suite.ui;
    await newCardLost(page, "/loyalty/cards/{id}/purchases", "34 55 55 555");
    await modal(page, "pendant le premier achat").waitFor({ timeout: TIMEOUT });
    await dismissAlerts(page);
    // Achat shows the card just made; its purchase typed again is read back, not added again.
    await page.getByTestId("card-summary").waitFor({ timeout: TIMEOUT });
    await page.getByTestId("purchase-amount").fill("15000");
    await clickThrough(page, page.getByTestId("purchase-add"));
    await modal(page, "Le premier achat de").waitFor({ timeout: TIMEOUT });
    await settle(page);
    await dismissAlerts(page);
    await cardOf("+261345555555");
    await finish();
  });

  it("loyalty: a new card whose answer was lost is read back as made, and the first purchase typed with it lands once", async () => {
    const { page } = suite.ui;
    await newCardLost(page, "/loyalty/cards/create-and-send", "34 66 66 666");
    await modal(page, "peut-être été enregistrée").waitFor({ timeout: TIMEOUT });
    await dismissAlerts(page);
    // Pressed again: the card is read back as made, and its first purchase sent then.
    await clickThrough(page, page.getByTestId("new-card-create"));
    await modal(page, "Le premier achat de 15").waitFor({ timeout: TIMEOUT });
    await settle(page);
    await dismissAlerts(page);
    const made = await cardOf("+261346666666");
    const detail = await api(DEMO.staff, "GET", `/loyalty/cards/${made.id}`);
    await expectThat(
      detail.purchases?.length === 1 && detail.purchases[0].amount === 15000,
      `the card holds the purchases ${JSON.stringify(detail.purchases)}`,
    );
    await finish();
  });

  it("message types: a type's late save leaves the other type's editor opened since", async () => {
    const { page } = suite.ui;
    const [first, second] = await api(DEMO.admin, "GET", "/notifications/templates");
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MoreTab" });
    await page.getByTestId("more-tile-notifs").click();
    await page.getByTestId(`template-edit-${second.id}`).waitFor({ timeout: TIMEOUT });
    await slow(page);

    await page.getByTestId(`template-edit-${first.id}`).click();
    await page.getByTestId("template-name").fill(`${first.name} (lent)`);
    await pressTwice(page.getByTestId("template-save"));
    await clickThrough(page, page.getByTestId(`template-edit-${second.id}`));
    await reads(page.getByTestId("template-name"), second.name, "the other type's editor opened");
    await settle(page);
    await dismissAlerts(page);

    const templates = await api(DEMO.admin, "GET", "/notifications/templates");
    const renamed = templates.filter((t) => t.name === `${first.name} (lent)`);
    await expectThat(renamed.length === 1, `the type's save gave ${renamed.length} types of that name`);
    const editorName = (await page.getByTestId("template-editor").count())
      ? await page.getByTestId("template-name").inputValue()
      : null;
    await expectThat(
      editorName === second.name,
      `the editor opened since shows ${JSON.stringify(editorName)}, not "${second.name}"`,
    );
    await finish();
  });

  it("console: a reload landing on the new organisation's form keeps what was typed; the organisation is made once", async () => {
    const { page } = suite.ui;
    await submitSignIn(page, suite.ui.url, DEMO.operator, "");
    await page.getByTestId("super-admin").waitFor({ timeout: TIMEOUT });
    await page.getByTestId(`org-card-${DEMO.organization}`).waitFor({ timeout: TIMEOUT });
    await slow(page);

    // A reload on its way when the form is opened and filled.
    await page.getByTestId("console-refresh").click();
    await clickThrough(page, page.getByTestId("org-new"));
    const form = page.getByTestId("org-create");
    await form.waitFor();
    const fields = {
      Nom: "Bar lent",
      "Nom du premier magasin": "Lac",
      "Nom complet": "Rado",
      Email: "rado@lent.test",
      "Mot de passe": "Lent#2026ok",
    };
    for (const [label, value] of Object.entries(fields))
      await form.getByLabel(label, { exact: true }).fill(value);
    await settle(page);
    for (const [label, value] of Object.entries(fields)) {
      const kept = await form.getByLabel(label, { exact: true }).inputValue();
      await expectThat(
        kept === value,
        `the reload emptied "${label}" of the new organisation (${JSON.stringify(kept)})`,
      );
    }
    // Filled again where a reload emptied it, so that the creation is tried all the same.
    for (const [label, value] of Object.entries(fields))
      await form.getByLabel(label, { exact: true }).fill(value);
    await pressTwice(page.getByTestId("org-create-submit"));
    await settle(page);
    await dismissAlerts(page);
    const orgs = await apiOk(
      suite.backend.apiUrl,
      await superLogin(suite.backend.apiUrl),
      "GET",
      "/super/organizations",
    );
    const made = orgs.filter((o) => o.name === "Bar lent");
    await expectThat(made.length === 1, `"Créer" pressed twice made ${made.length} organisations`);
    await finish();
  });

  it("orders: an order opened by id that answers late leaves the order opened since; the list refills once the back-end is back", async () => {
    const { page } = suite.ui;
    const stores = await api(DEMO.staff, "GET", "/stores/me");
    const store = stores.find((s) => s.name === "Analakely");
    const seed = (customerName) =>
      suite.backend
        .control("POST", "/__test/orders", {
          organization: DEMO.organization,
          type: "DELIVERY",
          paymentStatus: "UNPAID",
          storeId: store.id,
          customerName,
          customerPhone: "+261340000011",
          deliveryAddress: "Analakely",
          deliveryFee: 0,
          items: [{ name: "Complète", price: 12000, quantity: 1 }],
        })
        .then((answer) => answer.order);
    const routed = await seed("Client routé");
    const tapped = await seed("Client touché");
    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "OrdersTab" });
    await page.getByTestId(`order-card-${tapped.reference}`).waitFor({ timeout: TIMEOUT });
    await slow(page);

    // Another screen asks for one order; the cashier opens another one meanwhile.
    await page.evaluate((id) => globalThis.__BRUNORA_E2E__.openNotification({ orderId: id }), routed.id);
    await clickThrough(page, page.getByTestId(`order-card-${tapped.reference}`));
    const detail = page.getByTestId("order-detail");
    await detail.getByText("Client touché", { exact: true }).waitFor({ timeout: TIMEOUT });
    await settle(page);
    await expectThat(
      (await detail.getByText("Client touché", { exact: true }).count()) > 0,
      "the order opened by id, answering late, replaced the order opened since",
    );
    await detail
      .getByLabel("Fermer la fenêtre")
      .click()
      .catch(() => {});
    await suite.link.stop();

    // The back-end goes away: the list's next load fails; once it is back, a poll refills the list.
    await page.route("**/api/**", (route) => route.abort("connectionrefused"));
    await page.getByTestId("orders-refresh").click();
    await page.waitForTimeout(1_000);
    const late = await seed("Client revenu");
    await page.unroute("**/api/**");
    await page
      .getByTestId(`order-card-${late.reference}`)
      .waitFor({ timeout: 15_000 })
      .catch(() => expectThat(false, "the order list did not refill by itself once the back-end was back"));
    await finish();
  });
});

async function superLogin(apiUrl) {
  const answer = await fetch(`${apiUrl}/super/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: DEMO.operator.email, password: DEMO.operator.password }),
  });
  return (await answer.json()).accessToken;
}
