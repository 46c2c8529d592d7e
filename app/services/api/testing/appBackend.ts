/**
 * Test set-up shared by the interface tests that talk to a back-end: a loopback server that the
 * page's client points at, translations started, an empty local store and no alert between tests.
 * Its tests wait for what is drawn as long as every other interface test (`app/test/setup.ts`).
 */
import { cleanup } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { initI18n } from "@/i18n/i18n";
import { clearAlerts } from "@/utils/Alert";
import * as storage from "@/utils/storage";
import { api } from "../api";
import { type Handler, startTestServer, type TestServer } from "./httpServer";

export function withTestBackend(
  handler?: Handler,
  beforeEachTest?: () => void,
): { readonly server: TestServer } {
  let server: TestServer | undefined;
  beforeAll(async () => {
    await initI18n();
    server = await startTestServer(handler);
    api.setBaseURL(server.baseURL);
  });
  afterAll(async () => {
    await server?.close();
  });
  beforeEach(() => {
    storage.clear();
    if (server) server.requests.length = 0;
    beforeEachTest?.();
  });
  afterEach(() => {
    cleanup();
    clearAlerts();
  });
  return {
    get server() {
      if (!server) throw new Error("the test back-end has not started");
      return server;
    },
  };
}
