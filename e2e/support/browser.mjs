// Shared helpers of the end-to-end tests: serve a built interface and drive Debian's Chromium.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "../../scripts/serve.mjs";

const repoRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));

/** The interface build the end-to-end tests run against (E2E_BUILD_DIR names another one). */
export const DEFAULT_BUILD_DIR = process.env.E2E_BUILD_DIR
  ? resolve(process.env.E2E_BUILD_DIR)
  : join(repoRoot, "build", "dist-e2e");

/** Port of the local back-end that the e2e build talks to. */
export const E2E_API_PORT = Number(process.env.E2E_API_PORT ?? 18787);

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/**
 * Serves a built folder on a free loopback port.
 * @returns {Promise<{ server: import("node:http").Server, url: string, close: () => Promise<void> }>}
 */
export async function serveBuild(folder = DEFAULT_BUILD_DIR, port = 0) {
  const server = await serveFolder(folder, port);
  const { port: actual } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    server,
    url: `http://127.0.0.1:${actual}/`,
    close: () =>
      new Promise((ok) => {
        server.closeAllConnections?.();
        server.close(() => ok());
      }),
  };
}

/**
 * Starts Chromium on a fresh profile folder.
 * @returns {Promise<{ context: import("playwright-core").BrowserContext, page: import("playwright-core").Page, profileDir: string, close: () => Promise<void> }>}
 */
export async function launchBrowser(options = {}) {
  const profileDir = await mkdtemp(join(tmpdir(), "brunora-e2e-"));
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: CHROMIUM_PATH,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 800 },
    ...options,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    profileDir,
    close: async () => {
      await context.close().catch(() => {});
      await rm(profileDir, { recursive: true, force: true });
    },
  };
}

/**
 * Serves the build and opens a browser on it; `close` stops both.
 * @returns {Promise<{ url: string, context: import("playwright-core").BrowserContext, page: import("playwright-core").Page, close: () => Promise<void> }>}
 */
export async function openInterface({ folder = DEFAULT_BUILD_DIR, launchOptions } = {}) {
  const served = await serveBuild(folder);
  let browser;
  try {
    browser = await launchBrowser(launchOptions);
  } catch (error) {
    await served.close();
    throw error;
  }
  return {
    url: served.url,
    context: browser.context,
    page: browser.page,
    close: async () => {
      await browser.close();
      await served.close();
    },
  };
}

/** Closes whatever the helpers above opened, in reverse order, ignoring what is already closed. */
export async function closeAll(...handles) {
  for (const handle of handles.reverse()) {
    if (handle?.close) await handle.close().catch(() => {});
  }
}
