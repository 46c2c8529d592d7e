import type { ConfigBaseProps } from "./config.base";

/**
 * Values learnt when the page starts, laid over the build-time ones: the back-end's API address
 * that the desktop host, or the server of the interface, was started for (`make run` on another
 * port), so one build talks to whichever back-end was started with it.
 */
export function runtimeConfig(scope: object = globalThis): Partial<ConfigBaseProps> {
  const apiUrl = (scope as { __BRUNORA_API_URL__?: unknown }).__BRUNORA_API_URL__;
  if (typeof apiUrl === "string" && apiUrl.trim() !== "") return { API_URL: apiUrl.trim() };
  return {};
}
