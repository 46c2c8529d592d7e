// Shared steps of the browser suites: signing in through the interface, and talking to the
// back-end's API directly to seed or check what the screens did.
import assert from "node:assert/strict";
import { DEMO } from "./backend.mjs";

const TIMEOUT = 20_000;

/** Fills the sign-in form and submits it; waits for nothing. */
export async function submitSignIn(page, url, account, organization = DEMO.organization) {
  await page.goto(url);
  await page.getByTestId("login-organization").fill(organization);
  await page.getByTestId("login-email").fill(account.email);
  await page.getByTestId("login-password").fill(account.password);
  await page.getByTestId("login-submit").click();
}

/**
 * Signs in, picks the store when the picker shows (an account with one store skips it) and opens
 * the tab `tab-<tab>`.
 */
export async function signInToTab(
  page,
  url,
  account,
  { tab = "MoreTab", store = "Analakely", timeout = TIMEOUT } = {},
) {
  await submitSignIn(page, url, account);
  const picker = page.getByText("Choisir un magasin");
  const tabs = page.getByTestId(`tab-${tab}`);
  await picker.or(tabs).first().waitFor({ timeout });
  if (await picker.isVisible()) await page.getByText(store, { exact: true }).click();
  await tabs.click();
}

/** A visited tab stays mounted while hidden: only what is on screen counts. */
export const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

/** Opens the shift the till asks for on this device, with `float` (as typed) in the drawer. */
export async function openShift(page, float, { timeout = TIMEOUT } = {}) {
  await shown(page, "Ouverture de caisse").waitFor({ timeout });
  await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill(float);
  await shown(page, "Ouvrir la caisse").click();
}

/** What the page throws, and the sign-outs it sends, as they happen. */
export function watchErrorsAndLogouts(page) {
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  const logouts = [];
  page.on("request", (request) => {
    if (request.url().endsWith("/api/auth/logout")) logouts.push(request.postDataJSON());
  });
  return { errors, logouts };
}

/** The cashier signed in at Analakely, a shift opened with 10 000 Ar, one "Fromage" in the cart: its bar. */
export async function sellOneFromage(page, url, { timeout = TIMEOUT } = {}) {
  await signInToTab(page, url, DEMO.staff, { tab: "POSTab", timeout });
  await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("10000");
  await page.getByText("Ouvrir la caisse", { exact: true }).filter({ visible: true }).click();
  await page.getByRole("button", { name: /^Fromage \d/ }).click();
  const cart = page.getByTestId("cart-bar");
  await cart.getByText("1× Fromage", { exact: true }).waitFor({ timeout });
  return cart;
}

/** Signs in, opens the "Plus" tab, presses its tile `more-tile-<tile>` and waits for `screen` to show. */
export async function openMoreTile(page, url, account, tile, screen, { timeout = TIMEOUT } = {}) {
  await signInToTab(page, url, account, { tab: "MoreTab", timeout });
  await page.getByTestId(`more-tile-${tile}`).click();
  await page.getByTestId(screen).waitFor({ timeout });
}

/** Signs a demo account in through the API and returns its access token. */
export async function apiLogin(apiUrl, account) {
  const answer = await fetch(`${apiUrl}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      email: account.email,
      password: account.password,
      organization: DEMO.organization,
    }),
  });
  assert.equal(answer.status, 200, "demo sign-in");
  return (await answer.json()).accessToken;
}

/** Sends one request; answers its status and its parsed body (null when empty). */
export async function apiRequest(apiUrl, token, method, path, body) {
  const answer = await fetch(`${apiUrl}${path}`, {
    method,
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return { status: answer.status, body: text ? JSON.parse(text) : null, text };
}

/** Sends one request that must succeed; answers its `data` (or `result`, or the whole body). */
export async function apiOk(apiUrl, token, method, path, body) {
  const answer = await apiRequest(apiUrl, token, method, path, body);
  assert.equal(answer.status, 200, `${method} ${path}: ${answer.text}`);
  const json = answer.body;
  return json?.data ?? json?.result ?? json;
}
