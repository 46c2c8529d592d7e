// The till's typed fields that the window's typing test and benchmark type into, and the way
// from one screen of them to the next, through the app's own screens against the local back-end.
import { By, Key } from "selenium-webdriver";
import { DEMO } from "../support/backend.mjs";
import { byTestId, byText, shownElement, waitFor } from "./support.mjs";

const byLabel = (label) => By.css(`[aria-label="${label}"]`);
const asTyped = (value) => value;

// Where each field is, what is typed there, and how its shown value reads (the phone shows its
// digits by pairs).
export const FIELD = {
  email: { name: "the sign-in e-mail", at: byTestId("login-email"), text: DEMO.staff.email, read: asTyped },
  password: { name: "the password", at: byTestId("login-password"), text: "Caisse#2026", read: asTyped },
  name: { name: "a plain name", at: byTestId("new-card-name"), text: "Rakoto Jean", read: asTyped },
  phone: {
    name: "the loyalty phone",
    at: byTestId("new-card-phone"),
    text: "341234567",
    read: (value) => value.replace(/ /g, ""),
  },
  amount: { name: "the first purchase", at: byTestId("new-card-amount"), text: "15000", read: asTyped },
  cardCode: { name: "the card code", at: byLabel("Carte fidélité"), text: "KR-DEMO001", read: asTyped },
  customer: {
    name: "the customer's name",
    at: byLabel("Nom client (optionnel)"),
    text: "Rakoto",
    read: asTyped,
  },
  customerPhone: {
    name: "the customer's phone",
    at: byLabel("Téléphone client"),
    text: "0341234567",
    read: asTyped,
  },
  comment: {
    name: "the comment",
    at: byLabel("Commentaire (optionnel)"),
    text: "sans sucre",
    read: asTyped,
  },
  received: { name: "the cash received", at: byLabel("Reçu"), text: "20000", read: asTyped },
};

// How the French keyboard makes each accented letter that has no key of its own.
export const DEAD = {
  ê: "dead_circumflex e",
  ô: "dead_circumflex o",
  î: "dead_circumflex i",
  û: "dead_circumflex u",
  ë: "dead_diaeresis e",
  ï: "dead_diaeresis i",
};
export const COMPOSE = {
  ê: "Multi_key asciicircum e",
  ô: "Multi_key asciicircum o",
  î: "Multi_key asciicircum i",
  û: "Multi_key asciicircum u",
  ë: "Multi_key quotedbl e",
  ï: "Multi_key quotedbl i",
};
/** The keysyms that type `text`, each accented letter through `how` (DEAD or COMPOSE). */
export const keysOf = (text, how) =>
  [...text].flatMap((character) => how[character]?.split(" ") ?? [character]);

/** The field's value, as it reads. */
export async function readField(driver, field) {
  const element = await shownElement(driver, field.at, field.name);
  return field.read(await driver.executeScript("return arguments[0].value", element));
}

/** Empties a field through the page's own key handling (a controlled field only set to "" keeps its text). */
export async function clearField(driver, field) {
  const element = await shownElement(driver, field.at, field.name);
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
  await element.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await waitFor(async () => (await driver.executeScript("return arguments[0].value", element)) === "", {
    what: `${field.name} to be empty`,
  });
}

/**
 * The screens of the fields, in this order, each opened from the one before: "sign-in" (where
 * the window starts), "checkout" (signed in as the cashier, a shift opened, one drink in the cart),
 * "new card" (the loyalty desk's new card form).
 */
export const SCREENS = {
  "sign-in": async () => {},
  checkout: async (driver) => {
    await (await shownElement(driver, byTestId("login-organization"), "the organisation")).sendKeys(
      DEMO.organization,
    );
    await clearField(driver, FIELD.email);
    await (await shownElement(driver, FIELD.email.at, "the e-mail")).sendKeys(DEMO.staff.email);
    await clearField(driver, FIELD.password);
    await (await shownElement(driver, FIELD.password.at, "the password")).sendKeys(DEMO.staff.password);
    await (await shownElement(driver, byTestId("login-submit"), "the sign-in button")).click();
    await (await shownElement(driver, byText("Analakely"), "the store list")).click();
    await (await shownElement(driver, byTestId("tab-POSTab"), "the till tab")).click();
    await shownElement(driver, byText("Ouverture de caisse"), "the shift opening");
    await (await shownElement(driver, byLabel("Fond de caisse initial (Ar)"), "the float")).sendKeys("50000");
    await (await shownElement(driver, byText("Ouvrir la caisse"), "the opening button")).click();
    await (await shownElement(driver, byText("Coca 33 cl"), "the menu")).click();
    await (await shownElement(driver, byTestId("cart-checkout"), "the checkout button")).click();
  },
  "new card": async (driver) => {
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => (await driver.findElements(byTestId("checkout"))).length === 0, {
      what: "the checkout to close",
    });
    await (await shownElement(driver, byTestId("tab-MoreTab"), "the more tab")).click();
    await (await shownElement(driver, byTestId("more-tile-loyalty"), "the loyalty tile")).click();
    await (await shownElement(driver, byTestId("loyalty-tab-nouvelle"), "the new card tab")).click();
  },
};
