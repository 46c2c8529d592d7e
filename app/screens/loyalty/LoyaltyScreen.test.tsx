import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoyaltyCard } from "@/models/loyalty";
import { SessionQueries } from "@/queries/core";
import { type ApiPath, api as client } from "@/services/api/api";
import { TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { type Reply, routeApi } from "@/test/apiRoutes";
import { drawnDuring } from "@/test/drawnComponents";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { newCard } from "./cardFixture";
import { LoyaltyScreen } from "./LoyaltyScreen";

const state = vi.hoisted(() => ({ refresh: vi.fn(async () => {}) }));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ config: { rewardThreshold: 10, rewardLabel: "" }, refreshPrivateData: state.refresh }),
}));

const result = (value: unknown): Reply => ({ ok: true, status: 200, data: { result: value }, problem: null });
const refusedWith = (error: string): Reply => ({
  ok: false,
  status: 400,
  data: { error },
  problem: "CLIENT_ERROR",
});

const card = newCard;

let release: (() => void) | null;
let requests: { method: string; path: string; arg: unknown }[];
let patchReply: Reply;
beforeEach(() => {
  release = null;
  patchReply = result(card.customer);
  const api = routeApi((method, path) => {
    if (method === "get" && path === "/loyalty/cards") return result({ cards: [card], total: 1 });
    if (method === "get" && path === "/loyalty/cards/crd_1")
      return result({ ...card, purchases: [], rewards: [] });
    if (method === "get" && path === "/loyalty/cards/search")
      return result({ ...card, id: "crd_0", cardCode: "KR-OLD0001", currentStampCount: 3 });
    if (method === "patch") return patchReply;
    return result(null);
  });
  requests = api.requests;
  // The creation answers when the test says so.
  const post = vi.fn((path: string, arg: unknown) => {
    requests.push({ method: "post", path, arg });
    return new Promise<Reply>((resolve) => {
      release = () => resolve(result({ card, whatsappSent: true }));
    });
  });
  vi.spyOn(client, "post").mockImplementation(post as never);
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

/** The desk inside one session's store: hidden and shown again, it is opened afresh. */
function Desk({ shown }: { shown: boolean }) {
  return <SessionQueries session="test">{shown ? <LoyaltyScreen /> : null}</SessionQueries>;
}

const disabled = (testId: string) => screen.getByTestId(testId).getAttribute("aria-disabled") === "true";

/** The screen inside a session's store of its own. */
const drawDesk = () =>
  render(
    <SessionQueries session="test">
      <LoyaltyScreen />
    </SessionQueries>,
  );

describe("the loyalty desk", () => {
  it("one creation at a time: every create button is blocked until it ends, then the card shows in Achat", async () => {
    drawDesk();
    fireEvent.change(screen.getByTestId("new-card-name"), { target: { value: "Hanta" } });
    fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "34 11 11 111" } });
    expect((screen.getByTestId("new-card-phone") as HTMLInputElement).value).toBe("34 11 11 11 1");
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() => expect(disabled("new-card-create")).toBe(true));
    expect(disabled("new-card-sms")).toBe(true);
    expect(disabled("new-card-share")).toBe(true);
    expect(screen.getByText("Création…")).toBeTruthy();
    fireEvent.click(screen.getByTestId("new-card-sms"));
    expect(requests.filter((r) => r.path === "/loyalty/cards/create-and-send")).toEqual([
      {
        method: "post",
        path: "/loyalty/cards/create-and-send",
        arg: { fullName: "Hanta", phoneNumber: "+261341111111" },
      },
    ]);
    await act(async () => release?.());
    await waitFor(() => expect(getCurrent()?.message).toBe("Carte créée et envoyée par WhatsApp ✓"));
    expect(state.refresh).toHaveBeenCalled();
    expect((screen.getByTestId("purchase-search") as HTMLInputElement).value).toBe("KR-NEW0001");
    expect(screen.getByTestId("card-summary")).toBeTruthy();
    expect((screen.getByTestId("new-card-name") as HTMLInputElement).value).toBe("");
    expect((screen.getByTestId("new-card-phone") as HTMLInputElement).value).toBe("");
  });

  it("a key typed in one field of the new card form changes that field's elements alone", () => {
    drawDesk();
    const others = ["new-card-name", "new-card-amount", "new-card-note", "new-card-create", "new-card-sms"];
    for (const [field, text] of [
      ["new-card-phone", "34 1"],
      ["new-card-name", "Ha"],
    ] as const) {
      const observer = new MutationObserver(() => {});
      observer.observe(document.body, {
        subtree: true,
        attributes: true,
        childList: true,
        characterData: true,
      });
      fireEvent.change(screen.getByTestId(field), { target: { value: text } });
      const changed = new Set(
        observer
          .takeRecords()
          .map((record) =>
            (record.target as Element).closest?.("[data-testid]")?.getAttribute("data-testid"),
          ),
      );
      observer.disconnect();
      expect(changed.has(field)).toBe(true);
      expect(others.filter((id) => id !== field && changed.has(id))).toEqual([]);
    }
  });

  it.each([
    { field: "new-card-name", typed: "H", shown: "H" },
    { field: "new-card-note", typed: "M", shown: "M" },
    { field: "new-card-amount", typed: "15000", shown: "15000" },
    { field: "new-card-phone", typed: "341", shown: "34 1" },
    { field: "new-card-phone", typed: "34a", shown: "34" },
  ])("a key typed in the new card's $field draws nothing ($typed)", ({ field, typed, shown }) => {
    render(
      <SessionQueries session="test">
        <LoyaltyScreen />
      </SessionQueries>,
    );
    const input = screen.getByTestId(field) as HTMLInputElement;
    // The first amount shows the points stepper: the next key draws nothing.
    if (field === "new-card-amount") fireEvent.change(input, { target: { value: "1" } });
    const drawn = drawnDuring(() => fireEvent.change(input, { target: { value: typed } }));
    expect([...drawn.keys()]).toEqual([]);
    expect(input.value).toBe(shown);
  });

  it("the new card's country: a number pasted with its code or a row picked draws its button alone and keeps the digits", async () => {
    drawDesk();
    const phone = screen.getByTestId("new-card-phone") as HTMLInputElement;
    const dial = () => screen.getByTestId("new-card-phone-country").textContent;
    const drawn = drawnDuring(() => fireEvent.change(phone, { target: { value: "+33 6 12 34 56 78" } }));
    expect(drawn.get("DialCode")).toBe(1);
    expect(["PhoneField", "TextField", "TextInput", "NewCardTab"].filter((name) => drawn.has(name))).toEqual(
      [],
    );
    expect([phone.value, dial()]).toEqual(["61 23 45 67 8", "🇫🇷 +33"]);

    fireEvent.click(screen.getByTestId("new-card-phone-country"));
    fireEvent.change(await screen.findByLabelText("Rechercher un pays"), { target: { value: "maur" } });
    fireEvent.click(await screen.findByText(/Maurice/));
    await waitFor(() => expect(screen.queryByTestId("country-picker")).toBeNull());
    expect([phone.value, dial()]).toEqual(["61 23 45 67 8", "🇲🇺 +230"]);
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() =>
      expect(requests.filter((r) => r.path === "/loyalty/cards/create-and-send")).toEqual([
        {
          method: "post",
          path: "/loyalty/cards/create-and-send",
          arg: { fullName: "", phoneNumber: "+230612345678" },
        },
      ]),
    );
  });

  it("a new card opens Achat emptied of the previous customer's amount, note, points and error", async () => {
    drawDesk();
    fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
    fireEvent.change(screen.getByTestId("purchase-search"), { target: { value: "KR-OLD0001" } });
    fireEvent.click(screen.getByTestId("purchase-search-button"));
    await screen.findByTestId("card-summary");
    fireEvent.change(screen.getByTestId("purchase-amount"), { target: { value: "quinze" } });
    fireEvent.change(screen.getByTestId("purchase-note"), { target: { value: "Menu complet" } });
    fireEvent.click(screen.getByLabelText("Plus de points"));
    fireEvent.click(screen.getByLabelText("Plus de points"));
    fireEvent.click(screen.getByTestId("purchase-add"));
    await screen.findByText("Montant invalide (doit être supérieur à 0)");
    expect(screen.getByTestId("points-value").textContent).toBe("3");

    fireEvent.click(screen.getByTestId("loyalty-tab-nouvelle"));
    fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "34 11 11 111" } });
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() => expect(release).not.toBeNull());
    await act(async () => release?.());
    await waitFor(() => expect(getCurrent()?.message).toBe("Carte créée et envoyée par WhatsApp ✓"));
    expect((screen.getByTestId("purchase-search") as HTMLInputElement).value).toBe("KR-NEW0001");
    expect((screen.getByTestId("purchase-amount") as HTMLInputElement).value).toBe("");
    expect((screen.getByTestId("purchase-note") as HTMLInputElement).value).toBe("");
    expect(screen.getByTestId("points-value").textContent).toBe("1");
    expect(screen.queryByText("Montant invalide (doit être supérieur à 0)")).toBeNull();
    expect(requests.some((r) => r.path.endsWith("/purchases"))).toBe(false);
  });

  it("a phone of six digits is refused under the field and nothing is sent", async () => {
    drawDesk();
    fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "123" } });
    fireEvent.click(screen.getByTestId("new-card-create"));
    await screen.findByText("Numéro invalide (minimum 7 chiffres)");
    expect(requests.some((r) => r.path === "/loyalty/cards/create-and-send")).toBe(false);
  });

  it("an edited contact phone must keep seven digits; a valid one is sent trimmed", async () => {
    drawDesk();
    fireEvent.click(screen.getByTestId("loyalty-tab-cartes"));
    fireEvent.click(await screen.findByTestId("card-row-KR-NEW0001"));
    await screen.findByText("Historique — KR-NEW0001");
    const phone = screen.getByTestId("contact-phone");
    fireEvent.change(phone, { target: { value: " +26 1 " } });
    fireEvent.click(screen.getByTestId("contact-save"));
    await screen.findByText("Numéro invalide (minimum 7 chiffres)");
    expect(requests.some((r) => r.method === "patch")).toBe(false);
    fireEvent.change(phone, { target: { value: "  034 22 222 22 " } });
    fireEvent.click(screen.getByTestId("contact-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Contact mis à jour ✓"));
    expect(requests.find((r) => r.method === "patch")).toEqual({
      method: "patch",
      path: "/loyalty/customers/cus_1",
      arg: { fullName: "Hanta", phoneNumber: "034 22 222 22" },
    });
  });

  it("a refused contact shows the back-end's text", async () => {
    patchReply = refusedWith("Ce numéro appartient déjà à un autre client");
    drawDesk();
    fireEvent.click(screen.getByTestId("loyalty-tab-cartes"));
    fireEvent.click(await screen.findByTestId("card-row-KR-NEW0001"));
    await screen.findByText("Historique — KR-NEW0001");
    fireEvent.click(screen.getByTestId("contact-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Ce numéro appartient déjà à un autre client"));
  });

  it("a failed history says so in the sheet with Réessayer, alerts nothing and keeps the contact typed", async () => {
    const routed = vi.mocked(client.get).getMockImplementation();
    let failFirst = () => {};
    let held = true;
    vi.mocked(client.get).mockImplementation(((path: string, arg: unknown) => {
      if (path === "/loyalty/cards/crd_1" && held) {
        held = false;
        return new Promise<Reply>((resolve) => {
          failFirst = () => resolve(refusedWith("Carte introuvable"));
        });
      }
      return routed?.(path as ApiPath, arg as object);
    }) as never);
    drawDesk();
    fireEvent.click(screen.getByTestId("loyalty-tab-cartes"));
    fireEvent.click(await screen.findByTestId("card-row-KR-NEW0001"));
    await screen.findByText("Chargement…");
    // Closed and opened again while its load runs: the same card's load, not a second one.
    fireEvent.click(screen.getByText("Fermer"));
    fireEvent.click(screen.getByTestId("card-row-KR-NEW0001"));
    fireEvent.change(screen.getByTestId("contact-name"), { target: { value: "Hanta R." } });
    await act(async () => failFirst());
    expect(getCurrent()).toBeNull();
    expect(screen.getByTestId("card-history")).toBeTruthy();
    expect((await screen.findByTestId("card-history-load-failure")).textContent).toContain(
      "Carte introuvable",
    );
    fireEvent.click(screen.getByTestId("card-history-load-retry"));
    await screen.findByText("Historique — KR-NEW0001");
    expect((screen.getByTestId("contact-name") as HTMLInputElement).value).toBe("Hanta R.");
  });

  it('a failed search says so with "Réessayer" and keeps the list shown for what it is', async () => {
    const routed = vi.mocked(client.get).getMockImplementation();
    let fail = true;
    vi.mocked(client.get).mockImplementation(((path: string, arg: { query?: string }) =>
      path === "/loyalty/cards" && arg?.query === "Rakoto" && fail
        ? Promise.resolve({ ok: false, problem: "NETWORK_ERROR" })
        : routed?.(path as ApiPath, arg as object)) as never);
    drawDesk();
    fireEvent.click(screen.getByTestId("loyalty-tab-cartes"));
    await screen.findByTestId("card-row-KR-NEW0001");
    fireEvent.change(screen.getByTestId("cards-search"), { target: { value: "Rakoto" } });
    fireEvent.click(screen.getByTestId("cards-search-button"));

    const failure = await screen.findByTestId("cards-list-failure");
    expect(failure.textContent).toMatch(/^⚠️ Recherche de "Rakoto" impossible : /u);
    expect(screen.queryByText(/0 résultat\(s\)/u)).toBeNull();
    expect(screen.getByTestId("cards-caption").textContent).toBe("1 carte(s) au total");
    expect(screen.getByTestId("card-row-KR-NEW0001")).toBeTruthy();

    fail = false;
    fireEvent.click(screen.getByTestId("cards-list-retry"));
    await waitFor(() =>
      expect(screen.getByTestId("cards-caption").textContent).toBe('1 résultat(s) pour "Rakoto"'),
    );
    expect(screen.queryByTestId("cards-list-failure")).toBeNull();
  });

  describe("an answer held back", () => {
    const cardA: LoyaltyCard = { ...card, id: "crd_A", cardCode: "KR-AAAA", currentStampCount: 1 };
    const cardB: LoyaltyCard = { ...card, id: "crd_B", cardCode: "KR-BBBB", currentStampCount: 2 };
    /** Searches answer by the code typed; every post waits for the test, in the order sent. */
    function holdPosts() {
      const held: { path: string; arg: unknown; answer: (reply: Reply) => void }[] = [];
      const routed = vi.mocked(client.get).getMockImplementation();
      vi.mocked(client.get).mockImplementation(((path: string, arg: { q?: string }) => {
        if (path === "/loyalty/cards/search") {
          const found = [cardA, cardB].find((c) => c.cardCode === arg?.q);
          return Promise.resolve(found ? result(found) : refusedWith("Carte introuvable"));
        }
        return routed?.(path as ApiPath, arg as object);
      }) as never);
      vi.mocked(client.post).mockImplementation(((path: string, arg: unknown) => {
        requests.push({ method: "post", path, arg });
        return new Promise<Reply>((resolve) => held.push({ path, arg, answer: resolve }));
      }) as never);
      return held;
    }
    async function find(code: string) {
      fireEvent.change(screen.getByTestId("purchase-search"), { target: { value: code } });
      fireEvent.click(screen.getByTestId("purchase-search-button"));
      await screen.findByText(code);
    }

    it.each([
      [
        "refused",
        refusedWith("Carte suspendue"),
        "Erreur",
        "Achat sur la carte KR-AAAA refusé : Carte suspendue",
      ],
      ["recorded", result({ ...cardA, currentStampCount: 2 }), "", "Achat enregistré sur la carte KR-AAAA."],
    ])(
      "a purchase %s after another card was found leaves that card and its amount, and names its own card",
      async (_, reply, title, told) => {
        const held = holdPosts();
        drawDesk();
        fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
        await find("KR-AAAA");
        fireEvent.change(screen.getByTestId("purchase-amount"), { target: { value: "15000" } });
        fireEvent.click(screen.getByTestId("purchase-add"));
        await waitFor(() => expect(held.map((h) => h.path)).toEqual(["/loyalty/cards/crd_A/purchases"]));

        await find("KR-BBBB");
        fireEvent.change(screen.getByTestId("purchase-amount"), { target: { value: "8000" } });
        await act(async () => held[0].answer(reply));
        await waitFor(() => expect(getCurrent()?.message).toBe(told));
        if (title) expect(getCurrent()?.title).toBe(title);
        expect(screen.getByTestId("card-summary").textContent).toContain("KR-BBBB");
        expect((screen.getByTestId("purchase-amount") as HTMLInputElement).value).toBe("8000");

        act(() => dismissAlert());
        fireEvent.click(screen.getByTestId("purchase-add"));
        await waitFor(() =>
          expect(held.map((h) => h.path)).toEqual([
            "/loyalty/cards/crd_A/purchases",
            "/loyalty/cards/crd_B/purchases",
          ]),
        );
        expect(held[1].arg).toMatchObject({ amount: 8000 });
      },
    );

    it("a late search answer never replaces the card created since", async () => {
      holdPosts();
      let answerSearch: (reply: Reply) => void = () => {};
      const routed = vi.mocked(client.get).getMockImplementation();
      vi.mocked(client.get).mockImplementation(((path: string, arg: unknown) =>
        path === "/loyalty/cards/search"
          ? new Promise<Reply>((resolve) => {
              answerSearch = resolve;
            })
          : routed?.(path as ApiPath, arg as object)) as never);
      vi.mocked(client.post).mockImplementation((() =>
        Promise.resolve(result({ card, whatsappSent: true }))) as never);
      drawDesk();
      fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
      fireEvent.change(screen.getByTestId("purchase-search"), { target: { value: "Rakoto" } });
      fireEvent.click(screen.getByTestId("purchase-search-button"));

      fireEvent.click(screen.getByTestId("loyalty-tab-nouvelle"));
      fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "34 11 11 111" } });
      fireEvent.click(screen.getByTestId("new-card-create"));
      await waitFor(() => expect(screen.getByTestId("card-summary").textContent).toContain("KR-NEW0001"));

      await act(async () => answerSearch(result(cardA)));
      expect(screen.getByTestId("card-summary").textContent).toContain("KR-NEW0001");
      expect((screen.getByTestId("purchase-search") as HTMLInputElement).value).toBe("KR-NEW0001");
    });
  });
});

describe("a write whose answer was lost", () => {
  const cardA: LoyaltyCard = { ...card, id: "crd_A", cardCode: "KR-DEMO001", currentStampCount: 1 };
  /** Every post is recorded with its key; the first one's answer is lost; GET /intents says `outcome`. */
  function loseFirstPost(outcome: (key: string) => unknown) {
    const posts: { path: string; arg: unknown; key: string }[] = [];
    const routed = vi.mocked(client.get).getMockImplementation();
    vi.mocked(client.get).mockImplementation(((path: string, arg: unknown) => {
      if (path === "/loyalty/cards/search") return Promise.resolve(result(cardA));
      if (path.startsWith("/intents/")) {
        // The first answer comes back as the back-end stored it, in its envelope.
        const told = outcome(path.slice(9)) as { state: string; answer?: unknown };
        const stored = told.state === "recorded" ? { ...told, answer: { result: told.answer } } : told;
        return Promise.resolve({ ok: true, status: 200, data: { data: stored }, problem: null });
      }
      return routed?.(path as ApiPath, arg as object);
    }) as never);
    vi.mocked(client.post).mockImplementation(((
      path: string,
      arg: unknown,
      options?: { headers?: object },
    ) => {
      const key = (options?.headers as Record<string, string> | undefined)?.["Idempotency-Key"] ?? "";
      posts.push({ path, arg, key });
      if (posts.length === 1) return Promise.resolve({ ok: false, problem: "TIMEOUT_ERROR" });
      return Promise.resolve(result(path.endsWith("create-and-send") ? { card, whatsappSent: true } : cardA));
    }) as never);
    return posts;
  }
  const draw = () => drawDesk();
  async function purchase(amount: string) {
    fireEvent.change(screen.getByTestId("purchase-amount"), { target: { value: amount } });
    fireEvent.click(screen.getByTestId("purchase-add"));
  }

  it.each([
    ["recorded: told in the user's words, nothing sent, the next purchase goes", true],
    ["never seen: the corrected amount goes, under a new key", false],
  ])("a purchase corrected from 5 000 to 6 000 after its answer was lost, %s", async (_case, recorded) => {
    const posts = loseFirstPost((key) =>
      recorded && key === posts[0]?.key
        ? { state: "recorded", status: 200, answer: { ...cardA, currentStampCount: 2 } }
        : { state: "unseen" },
    );
    draw();
    fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
    fireEvent.change(screen.getByTestId("purchase-search"), { target: { value: "KR-DEMO001" } });
    fireEvent.click(screen.getByTestId("purchase-search-button"));
    await screen.findByText("KR-DEMO001");
    await purchase("5000");
    await waitFor(() => expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u));
    act(() => dismissAlert());

    await purchase("6000");
    if (recorded) {
      await waitFor(() =>
        expect(getCurrent()?.message).toMatch(/^L'achat de 5\s000\sAr est enregistré sur KR-DEMO001\.$/u),
      );
      expect(posts).toHaveLength(1);
      act(() => dismissAlert());
      // The card is free for the next purchase, with a key of its own.
      await purchase("6000");
      await waitFor(() => expect(posts).toHaveLength(2));
      expect(posts[1].arg).toMatchObject({ amount: 6000 });
      expect(posts[1].key).not.toBe(posts[0].key);
    } else {
      await waitFor(() => expect(posts).toHaveLength(2));
      expect(posts[1].arg).toMatchObject({ amount: 6000 });
      expect(posts[1].key).not.toBe(posts[0].key);
    }
    await waitFor(() => expect(getCurrent()?.message).toBe("Achat enregistré."));
    expect(getCurrent()?.message).not.toMatch(/clé|idempotence/u);
  });

  it("a new card whose answer was lost, pressed again, is read back and shown: no second card or welcome", async () => {
    const posts = loseFirstPost(() => ({
      state: "recorded",
      status: 200,
      answer: { card, whatsappSent: true },
    }));
    draw();
    fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "34 11 11 111" } });
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() => expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u));
    act(() => dismissAlert());
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() =>
      expect(getCurrent()?.message).toBe("La carte de +261341111111 est créée : KR-NEW0001."),
    );
    expect(posts.map((p) => p.path)).toEqual(["/loyalty/cards/create-and-send"]);
    await waitFor(() => expect(screen.getByTestId("card-summary").textContent).toContain("KR-NEW0001"));
  });

  it("a new card's first purchase whose answer was lost is read back from Achat after a reopen, never added twice", async () => {
    const posts: { path: string; arg: unknown; key: string }[] = [];
    let outcome: unknown = { state: "unseen" };
    const routed = vi.mocked(client.get).getMockImplementation();
    vi.mocked(client.get).mockImplementation(((path: string, arg: unknown) => {
      if (path === "/loyalty/cards/search") return Promise.resolve(result(card));
      if (path.startsWith("/intents/"))
        return Promise.resolve({ ok: true, status: 200, data: { data: outcome }, problem: null });
      return routed?.(path as ApiPath, arg as object);
    }) as never);
    vi.mocked(client.post).mockImplementation(((
      path: string,
      arg: unknown,
      options?: { headers?: Record<string, string> },
    ) => {
      posts.push({ path, arg, key: options?.headers?.["Idempotency-Key"] ?? "" });
      if (path.endsWith("/purchases")) return Promise.resolve({ ok: false, problem: "TIMEOUT_ERROR" });
      return Promise.resolve(result({ card, whatsappSent: true }));
    }) as never);
    const purchases = () => posts.filter((p) => p.path === "/loyalty/cards/crd_1/purchases");
    const { rerender } = render(<Desk shown />);
    fireEvent.change(screen.getByTestId("new-card-phone"), { target: { value: "34 11 11 111" } });
    fireEvent.change(screen.getByTestId("new-card-amount"), { target: { value: "15000" } });
    fireEvent.click(screen.getByTestId("new-card-create"));
    await waitFor(() =>
      expect(getCurrent()?.message).toContain(
        "Carte créée (KR-NEW0001), mais la connexion a été perdue pendant le premier achat",
      ),
    );
    act(() => dismissAlert());
    expect(purchases()).toHaveLength(1);
    const firstKey = purchases()[0].key;
    expect(firstKey).not.toBe("");

    // The desk left and opened again: the card found in Achat, its purchase typed again.
    rerender(<Desk shown={false} />);
    rerender(<Desk shown />);
    fireEvent.click(screen.getByTestId("loyalty-tab-achat"));
    fireEvent.change(screen.getByTestId("purchase-search"), { target: { value: "KR-NEW0001" } });
    fireEvent.click(screen.getByTestId("purchase-search-button"));
    await screen.findByTestId("card-summary");
    outcome = { state: "recorded", status: 200, answer: { result: { ...card, currentStampCount: 1 } } };
    await purchase("15000");
    await waitFor(() =>
      expect(getCurrent()?.message).toMatch(
        /^Le premier achat de 15\s000\sAr est enregistré sur KR-NEW0001\.$/u,
      ),
    );
    expect(purchases()).toHaveLength(1);
    expect(
      vi
        .mocked(client.get)
        .mock.calls.filter(([path]) => String(path).startsWith("/intents/"))
        .map(([p]) => p),
    ).toEqual([`/intents/${firstKey}`]);
  });

  it("a card's message whose answer was lost, pressed again, is read back: it is not sent twice", async () => {
    const posts = loseFirstPost(() => ({ state: "recorded", status: 200, answer: { queued: true } }));
    draw();
    fireEvent.click(screen.getByTestId("loyalty-tab-cartes"));
    fireEvent.click(await screen.findByTestId("card-whatsapp-KR-NEW0001"));
    const listed = () =>
      vi.mocked(client.get).mock.calls.filter(([path]) => path === "/loyalty/cards").length;
    const before = listed();
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Connexion perdue",
        message: `Envoi WhatsApp de la carte KR-NEW0001 : ${TIMEOUT_TEXT}`,
      }),
    );
    // The cards were read again before it was told, so the row shows what is recorded.
    expect(listed()).toBeGreaterThan(before);
    act(() => dismissAlert());
    fireEvent.click(screen.getByTestId("card-whatsapp-KR-NEW0001"));
    await waitFor(() =>
      expect(getCurrent()?.message).toBe("Le message WhatsApp de KR-NEW0001 est en file d'attente ✓"),
    );
    expect(posts).toHaveLength(1);
  });
});
