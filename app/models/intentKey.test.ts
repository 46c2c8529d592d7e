import { describe, expect, it } from "vitest";
import { TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { OrderCreationError } from "@/services/api/orderService";
import { Intent, type IntentAttempt, type IntentKey, KEY_REUSED_TEXT, nextAttempt } from "./intentKey";

describe("the key of an intent's next attempt", () => {
  const key = (name: string) => name as IntentKey;
  const sent = (body: string, unanswered: boolean): IntentAttempt => ({ key: key("k1"), body, unanswered });
  it.each<[string, IntentAttempt | null, string, string]>([
    ["a first attempt takes a new key", null, "A", "k2"],
    ["the same body sent again after a refusal keeps it", sent("A", false), "A", "k1"],
    ["a body changed after a refusal takes a new one", sent("A", false), "B", "k2"],
    ["the same body after a lost answer keeps it", sent("A", true), "A", "k1"],
    ["a changed body after a lost answer still keeps it", sent("A", true), "B", "k1"],
  ])("%s", (_name, previous, body, expected) => {
    expect(nextAttempt(previous, body, () => key("k2")).key).toBe(expected);
  });
});

describe("an intent across its attempts", () => {
  const keys: string[] = [];
  const write =
    (outcome: "ok" | Error) =>
    async (key: IntentKey): Promise<string> => {
      keys.push(key);
      if (outcome instanceof Error) throw outcome;
      return "done";
    };

  it("keeps its key across a time-out, then ends with the success", async () => {
    keys.length = 0;
    const intent = new Intent("cash");
    await expect(intent.send({ amount: 1 }, write(new Error(TIMEOUT_TEXT)))).rejects.toThrow(TIMEOUT_TEXT);
    expect(intent.unanswered).toBe(true);
    await expect(intent.send({ amount: 2 }, write("ok"))).resolves.toBe("done");
    expect(intent.unanswered).toBe(false);
    await intent.send({ amount: 2 }, write("ok"));
    expect(keys[0]).toMatch(/^cash-/);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[0]);
  });

  it("an answered refusal ends the doubt; a key refused as used for another body does not", async () => {
    keys.length = 0;
    const intent = new Intent("gift");
    await intent.send("k1", write(new Error(TIMEOUT_TEXT))).catch(() => undefined);
    await intent
      .send("k1", write(new Error(`${KEY_REUSED_TEXT} pour une autre requête`)))
      .catch(() => undefined);
    expect(intent.unanswered).toBe(true);
    await intent
      .send("k1", write(new Error("Aucun cadeau disponible pour cette carte")))
      .catch(() => undefined);
    expect(intent.unanswered).toBe(false);
    expect(new Set(keys).size).toBe(1);
  });

  it("a sale's refusal of a key used for another body keeps the doubt too", async () => {
    keys.length = 0;
    const intent = new Intent("sale");
    await intent.send("cart 1", write(new Error(TIMEOUT_TEXT))).catch(() => undefined);
    await intent
      .send("cart 2", write(new OrderCreationError(`${KEY_REUSED_TEXT} pour une autre requête`)))
      .catch(() => undefined);
    expect(intent.unanswered).toBe(true);
    expect(new Set(keys).size).toBe(1);
  });
});
