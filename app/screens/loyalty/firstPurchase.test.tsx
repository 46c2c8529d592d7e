/** A new card's first purchase: known in "Achat" while it runs, and sent once its card is read back. */
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionQueries } from "@/queries/core";
import type { HeldRequest } from "@/test/heldApi";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { holdDeskApi, newCard } from "./cardFixture";
import { LoyaltyScreen } from "./LoyaltyScreen";

vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ config: { rewardThreshold: 10, rewardLabel: "" }, refreshPrivateData: async () => {} }),
}));

const card = newCard;

const CREATE = "/loyalty/cards/create-and-send";
const PURCHASE = "/loyalty/cards/crd_1/purchases";

/** What `GET /intents/{key}` says of each key; a key not named is unseen. */
let outcomes: Map<string, unknown>;
let requests: HeldRequest[];
beforeEach(() => {
  outcomes = new Map();
  requests = holdDeskApi(outcomes, "unseen");
});
afterEach(() => {
  while (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const sent = (path: string) => requests.filter((r) => r.method === "post" && r.path === path);

async function createWithPurchase(amount: string) {
  render(
    <SessionQueries session="test">
      <LoyaltyScreen />
    </SessionQueries>,
  );
  fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "34 11 11 111" } });
  fireEvent.change(screen.getByTestId("new-card-amount"), { target: { value: amount } });
  fireEvent.click(screen.getByTestId("new-card-create"));
  await waitFor(() => expect(sent(CREATE)).toHaveLength(1));
}

describe("a new card's first purchase", () => {
  it("while it runs, Achat shows that card's button busy and a press there sends nothing", async () => {
    await createWithPurchase("15000");
    sent(CREATE)[0].resolve({ card, whatsappSent: true });
    await waitFor(() => expect(sent(PURCHASE)).toHaveLength(1));

    // The card found in Achat while its first purchase is held back.
    fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
    fireEvent.change(screen.getByTestId("purchase-search"), { target: { value: "KR-NEW0001" } });
    fireEvent.click(screen.getByTestId("purchase-search-button"));
    await screen.findByTestId("card-summary");
    fireEvent.change(screen.getByTestId("purchase-amount"), { target: { value: "15000" } });
    await waitFor(() => expect(screen.getByTestId("purchase-add").getAttribute("aria-busy")).toBe("true"));
    fireEvent.click(screen.getByTestId("purchase-add"));
    await act(async () => {});
    expect(sent(PURCHASE)).toHaveLength(1);

    sent(PURCHASE)[0].resolve({ ...card, currentStampCount: 1 });
    await waitFor(() =>
      expect(screen.getByTestId("purchase-add").getAttribute("aria-busy")).not.toBe("true"),
    );
    expect(sent(PURCHASE)).toHaveLength(1);
  });

  it("typed with a card whose answer was lost, it is sent once the card is read back as made, under a key of its own", async () => {
    await createWithPurchase("15000");
    sent(CREATE)[0].lose();
    await waitFor(() => expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u));
    act(() => dismissAlert());
    const creationKey = sent(CREATE)[0].key ?? "";
    outcomes.set(creationKey, {
      state: "recorded",
      status: 200,
      answer: { result: { card, whatsappSent: true } },
    });

    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() => expect(sent(PURCHASE)).toHaveLength(1));
    expect(sent(PURCHASE)[0].arg).toMatchObject({ amount: 15000, points: 1 });
    expect(sent(PURCHASE)[0].key).toMatch(/\S/u);
    expect(sent(PURCHASE)[0].key).not.toBe(creationKey);
    // The press runs on meanwhile: its button stays busy.
    expect(screen.getByTestId("new-card-create").getAttribute("aria-busy")).toBe("true");
    sent(PURCHASE)[0].resolve({ ...card, currentStampCount: 1 });
    await waitFor(() =>
      expect(getCurrent()?.message).toMatch(
        /^La carte de \+261341111111 est créée : KR-NEW0001\.\n\nLe premier achat de 15\s000\sAr est enregistré\.$/u,
      ),
    );
    expect(sent(CREATE)).toHaveLength(1);
    expect(sent(PURCHASE)).toHaveLength(1);
    await waitFor(() => expect(screen.getByTestId("card-summary").textContent).toContain("KR-NEW0001"));
  });

  it("sent after the read-back and lost in turn, it is told to be entered in Achat, where it is read back", async () => {
    await createWithPurchase("15000");
    sent(CREATE)[0].lose();
    await waitFor(() => expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u));
    act(() => dismissAlert());
    outcomes.set(sent(CREATE)[0].key ?? "", {
      state: "recorded",
      status: 200,
      answer: { result: { card, whatsappSent: true } },
    });
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() => expect(sent(PURCHASE)).toHaveLength(1));
    sent(PURCHASE)[0].lose();
    await waitFor(() =>
      expect(getCurrent()?.message).toMatch(/Saisissez-le de nouveau dans l'onglet Achat/u),
    );
    act(() => dismissAlert());

    // In Achat, the purchase typed again is read back under the key it went with.
    outcomes.set(sent(PURCHASE)[0].key ?? "", {
      state: "recorded",
      status: 200,
      answer: { result: { ...card, currentStampCount: 1 } },
    });
    await screen.findByTestId("card-summary");
    fireEvent.change(screen.getByTestId("purchase-amount"), { target: { value: "15000" } });
    fireEvent.click(screen.getByTestId("purchase-add"));
    await waitFor(() =>
      expect(getCurrent()?.message).toMatch(
        /^Le premier achat de 15\s000\sAr est enregistré sur KR-NEW0001\.$/u,
      ),
    );
    expect(sent(PURCHASE)).toHaveLength(1);
  });
});
