/**
 * The desk's forms that write, left and opened again while their write runs: what was typed shows,
 * the button is busy, one request is sent, and the late outcome keeps what was typed since.
 */
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOST_UNSURE_TEXT } from "@/hooks/useAction";
import { SessionQueries } from "@/queries/core";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import type { HeldRequest } from "@/test/heldApi";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { holdDeskApi, newCard } from "./cardFixture";
import { LoyaltyScreen } from "./LoyaltyScreen";

vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ config: { rewardThreshold: 10, rewardLabel: "" }, refreshPrivateData: async () => {} }),
}));

const card = newCard;

/** What `GET /intents/{key}` says of each key; a key not named is still being recorded. */
let outcomes: Map<string, unknown>;
let requests: HeldRequest[];
beforeEach(() => {
  outcomes = new Map();
  requests = holdDeskApi(outcomes, "running");
});
afterEach(() => {
  while (getCurrent()) act(() => dismissAlert());
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The desk inside one session's store: hidden and shown again, it is opened afresh. */
const desk = (shown: boolean) => (
  <SessionQueries session="test">{shown ? <LoyaltyScreen /> : null}</SessionQueries>
);
const field = (testId: string) => screen.getByTestId(testId) as HTMLInputElement;
const busy = (testId: string) => screen.getByTestId(testId).getAttribute("aria-busy");
const writes = (method: string) => requests.filter((r) => r.method === method);

describe("a form of the desk held past its answer, left and opened again", () => {
  const openContact = async () => {
    fireEvent.click(screen.getByTestId("loyalty-tab-cartes"));
    fireEvent.click(await screen.findByTestId("card-row-KR-NEW0001"));
    await screen.findByText("Historique — KR-NEW0001");
  };

  it.each([
    // Saved, it belongs to the opening that pressed, gone since: the button ends, and nothing is told.
    ["answered late: the name typed since stays through a reopen", "answered"],
    ["lost: told, the name typed since stays through a reopen", "lost"],
  ])("a card's contact %s", async (_case, way) => {
    const view = render(desk(true));
    await openContact();
    fireEvent.change(field("contact-name"), { target: { value: "Hanta R." } });
    fireEvent.click(screen.getByTestId("contact-save"));
    await waitFor(() => expect(writes("patch")).toHaveLength(1));

    view.rerender(desk(false));
    view.rerender(desk(true));
    await openContact();
    expect(field("contact-name").value).toBe("Hanta R.");
    expect(busy("contact-save")).toBe("true");
    fireEvent.click(screen.getByTestId("contact-save"));
    fireEvent.change(field("contact-name"), { target: { value: "Hanta Rabe" } });

    const [patch] = writes("patch");
    await act(async () =>
      way === "lost" ? patch.lose() : patch.resolve({ ...card.customer, fullName: "Hanta R." }),
    );
    await waitFor(() => expect(busy("contact-save")).toBe("false"));
    if (way === "lost") expect(getCurrent()?.message).toContain(LOST_UNSURE_TEXT);
    else expect(getCurrent()).toBeNull();
    expect(field("contact-name").value).toBe("Hanta Rabe");
    // Still there once the sheet is closed and opened again.
    fireEvent.click(screen.getByText("Fermer"));
    await openContact();
    expect(field("contact-name").value).toBe("Hanta Rabe");
    expect(writes("patch").map((r) => [r.path, r.arg])).toEqual([
      ["/loyalty/customers/cus_1", { fullName: "Hanta R.", phoneNumber: "+261341111111" }],
    ]);
  });

  it("a purchase: its card found again shows it busy, sends it once, and its late outcome keeps the amount typed since", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const findCard = async () => {
      fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
      fireEvent.change(field("purchase-search"), { target: { value: "KR-NEW0001" } });
      fireEvent.click(screen.getByTestId("purchase-search-button"));
      await screen.findByTestId("card-summary");
    };
    const view = render(desk(true));
    await findCard();
    fireEvent.change(field("purchase-amount"), { target: { value: "5000" } });
    fireEvent.change(field("purchase-note"), { target: { value: "Menu complet" } });
    fireEvent.click(screen.getByTestId("purchase-add"));
    await waitFor(() => expect(writes("post")).toHaveLength(1));

    view.rerender(desk(false));
    view.rerender(desk(true));
    await findCard();
    expect([field("purchase-amount").value, field("purchase-note").value]).toEqual(["5000", "Menu complet"]);
    expect(busy("purchase-add")).toBe("true");
    fireEvent.click(screen.getByTestId("purchase-add"));
    fireEvent.change(field("purchase-amount"), { target: { value: "7000" } });

    // The client's time-out: the answer is lost; the back-end records it a moment later.
    const [purchase] = writes("post");
    await act(async () => purchase.lose());
    while (getCurrent()) act(() => dismissAlert());
    outcomes.set(purchase.key ?? "", {
      state: "recorded",
      status: 200,
      answer: { result: { ...card, currentStampCount: 1 } },
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
    });
    await waitFor(() =>
      expect(getCurrent()?.message).toMatch(/^L'achat de 5\s000\sAr est enregistré sur KR-NEW0001\.$/u),
    );
    // Recorded: the note sent goes, the amount typed since stays.
    expect([field("purchase-amount").value, field("purchase-note").value]).toEqual(["7000", ""]);
    expect(writes("post")).toHaveLength(1);
    expect(purchase.arg).toMatchObject({ amount: 5000, note: "Menu complet" });
  });
});
