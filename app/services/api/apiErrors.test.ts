import { describe, expect, it } from "vitest";
import { unwrap } from "./api";
import { isLostAnswer, SESSION_KEPT_TEXT, TIMEOUT_TEXT } from "./apiErrors";

/** What `unwrap` throws for an answer (or none). */
function thrownFor(answer: { status?: number; problem: string; data?: unknown }): unknown {
  try {
    unwrap({ ok: false, ...answer } as never);
  } catch (thrown) {
    return thrown;
  }
  throw new Error("unwrap did not throw");
}

describe("a write's answer is lost when no answer of the back-end's own came", () => {
  it.each([
    ["a time-out", { problem: "TIMEOUT_ERROR" }, true],
    ["a connection cut", { problem: "NETWORK_ERROR" }, true],
    ["a connection refused", { problem: "CONNECTION_ERROR" }, true],
    ["a gateway's 502", { status: 502, problem: "SERVER_ERROR", data: "Bad Gateway" }, true],
    ["a gateway's 503", { status: 503, problem: "SERVER_ERROR" }, true],
    ["a gateway's 504", { status: 504, problem: "SERVER_ERROR" }, true],
    ["the back-end's 500", { status: 500, problem: "SERVER_ERROR", data: { error: "Erreur" } }, false],
    ["a refusal", { status: 409, problem: "CLIENT_ERROR", data: { error: "Commande déjà payée" } }, false],
    [
      "a session that could not be renewed (its 401 did nothing)",
      { status: 401, problem: "TIMEOUT_ERROR", data: { error: SESSION_KEPT_TEXT } },
      false,
    ],
    [
      "a session kept after its renewal timed out (no status)",
      { problem: "TIMEOUT_ERROR", data: { error: SESSION_KEPT_TEXT } },
      false,
    ],
  ])("%s: lost %s", (_name, answer, lost) => {
    expect(isLostAnswer(thrownFor(answer))).toBe(lost);
  });

  it("a failure that carries the time-out's text is lost, any other text is not", () => {
    expect(isLostAnswer(new Error(TIMEOUT_TEXT))).toBe(true);
    expect(isLostAnswer(new Error("Prix invalide"))).toBe(false);
  });
});
