import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Pressable, Text } from "react-native";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { PosProvider, usePos } from "@/context/PosContext";
import { formatMoney } from "@/models/cart";
import type { Category, MenuItem, ModifierGroup } from "@/models/catalogue";
import { SHIFT_LET_GO_TITLE, shiftLetGoMessage } from "@/models/shift";
import { api } from "@/services/api/api";
import { TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { CREATE_ORDER_ERROR } from "@/services/api/orderService";
import { ok, type Reply, type Route, refused, routeApi, timedOut } from "@/test/apiRoutes";
import { drawnDuring } from "@/test/drawnComponents";
import { Alert, dismissAlert, getCurrent } from "@/utils/Alert";
import { clear, loadString, loyaltyDoneKey, StorageKeys, saveString } from "@/utils/storage";
import { ServerTestRoot } from "../orders/testRoot";
import { POSScreen } from "./POSScreen";

const printed = vi.hoisted(() => ({
  calls: [] as { reference: string; overrides: unknown }[],
  /** What the printer does on a call (a failure it knows at once raises its alert). */
  onPrint: null as (() => void) | null,
}));
const printedItems = vi.hoisted(() => [] as string[][]);
const printedNotes = vi.hoisted(() => [] as (string | undefined)[]);
vi.mock("@/services/printer/printService", () => ({
  printOrder: (
    order: { reference: string; notes?: string; items?: { name: string }[] },
    overrides: unknown,
  ) => {
    printed.calls.push({ reference: order.reference, overrides });
    printed.onPrint?.();
    printedItems.push((order.items ?? []).map((item) => item.name));
    printedNotes.push(order.notes);
    return Promise.resolve();
  },
}));
const session = vi.hoisted(() => ({ loyaltyAutoEnabled: false, loyaltyOn: true }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    currentUser: { role: "STAFF" },
    hasFeature: (key: string) => key === "loyalty" && session.loyaltyOn,
  }),
}));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({
    config: {
      defaultStoreId: "s-default",
      loyaltyAutoEnabled: session.loyaltyAutoEnabled,
      rewardThreshold: 10,
    },
  }),
}));

const galette: ModifierGroup = {
  id: "g-pate",
  name: "Galette",
  required: true,
  multiSelect: false,
  maxPerOption: null,
  options: [
    {
      id: "o-fro",
      name: "Froment",
      priceAdjustment: 0,
      imageUrl: null,
      availableForDelivery: true,
      isAvailable: true,
      sortOrder: 0,
    },
    {
      id: "o-sar",
      name: "Sarrasin",
      priceAdjustment: 500,
      imageUrl: null,
      availableForDelivery: true,
      isAvailable: true,
      sortOrder: 1,
    },
  ],
};
const item = (id: string, name: string, price: number, more: Partial<MenuItem> = {}): MenuItem => ({
  id,
  name,
  price,
  packagingPrice: 500,
  isAvailable: true,
  ...more,
});
const MENU: Category[] = [
  {
    id: "c-sal",
    name: "Crêpes salées",
    sortOrder: 10,
    isVisible: true,
    items: [
      item("i-comp", "Complète", 12000, { modifiers: [{ sortOrder: 0, modifierGroup: galette }] }),
      item("i-fro", "Fromage", 9000),
    ],
  },
  {
    id: "c-boi",
    name: "Boissons",
    sortOrder: 30,
    isVisible: true,
    items: [item("i-coca", "Coca 33 cl", 3000, { packagingPrice: 0 })],
  },
  {
    id: "c-noel",
    name: "Menu de Noël",
    sortOrder: 40,
    isVisible: false,
    items: [item("i-noel", "Crêpe de Noël", 15000)],
  },
];
const result = (data: unknown): Reply => ({ ok: true, status: 200, data: { result: data }, problem: null });
const ORDER = { id: "ord1", reference: "CMD-0042", total: 0, items: [] };

let requests: { method: string; path: string; arg: unknown }[];
let route: Route;

beforeEach(() => {
  clear();
  printed.calls = [];
  printed.onPrint = null;
  printedItems.length = 0;
  printedNotes.length = 0;
  session.loyaltyAutoEnabled = false;
  session.loyaltyOn = true;
  saveString(StorageKeys.posActiveStore, JSON.stringify({ id: "s1", name: "Analakely", isActive: true }));
  saveString(StorageKeys.posDevice, JSON.stringify({ id: "d1", name: "Caisse comptoir" }));
  saveString(
    StorageKeys.posActiveShift,
    JSON.stringify({ id: "sh1", status: "OPEN", openingCash: 0, openedAt: "2026-12-16T08:00:00Z" }),
  );
  route = (method, path) => {
    if (path === "/stores/s1/menu") return ok(MENU);
    if (path === "/shifts/active") return ok({ id: "sh1", status: "OPEN", openingCash: 0, openedAt: "x" });
    if (method === "post" && path === "/orders") return ok(ORDER);
    // An answer lost in these tests reached nothing: its key reads back as never seen.
    if (method === "get" && path.startsWith("/intents/")) return ok({ state: "unseen" });
    return ok(null);
  };
  requests = routeApi((method, path, arg) => route(method, path, arg)).requests;
  if (getCurrent()) dismissAlert();
});
afterEach(() => vi.restoreAllMocks());

function StoreSwitch() {
  const { setActiveStore } = usePos();
  return (
    <Pressable onPress={() => setActiveStore({ id: "s2", name: "Ivandry", isActive: true })}>
      <Text>changer de magasin</Text>
    </Pressable>
  );
}

async function renderTill() {
  render(
    <ServerTestRoot>
      <PosProvider>
        <POSScreen />
        <StoreSwitch />
        <AlertHost />
      </PosProvider>
    </ServerTestRoot>,
  );
  await screen.findByText("Complète");
}

/** Testing Library reads text with its blanks collapsed: match amounts the same way. */
const norm = (text: string) => text.replace(/\s+/g, " ");
const tap = (text: string) => act(async () => fireEvent.click(screen.getByText(text, { exact: true })));
const cartBar = () => within(screen.getByTestId("cart-bar"));
const orderPosts = () => vi.mocked(api.post).mock.calls.filter(([path]) => path === "/orders");

/** A paid sale of one "Fromage" with a phone, automatic loyalty on: the sheet's loyalty step. */
async function sellToLoyaltyStep() {
  await renderTill();
  await tap("Fromage");
  await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
  fireEvent.change(screen.getByLabelText("Téléphone client"), { target: { value: "034 11 222 33" } });
  await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
  return within(await screen.findByTestId("loyalty-step"));
}

async function pickComplete(option: string) {
  await tap("Complète");
  const picker = within(screen.getByTestId("modifier-picker"));
  await act(async () => fireEvent.click(picker.getByText(option)));
  await act(async () => fireEvent.click(screen.getByTestId("picker-add")));
}

describe("till screen", () => {
  it("shows the store's shown categories, searches across chips and fills the cart", async () => {
    await renderTill();
    expect(screen.getByText("Caisse comptoir")).toBeTruthy();
    expect(screen.queryByText("Menu de Noël")).toBeNull();
    expect(screen.queryByText("Vider")).toBeNull();

    await tap("Boissons");
    expect(screen.queryByText("Fromage")).toBeNull();
    fireEvent.change(screen.getByLabelText("Rechercher un article"), { target: { value: "FRO" } });
    expect(screen.getByText("Fromage")).toBeTruthy();
    expect(screen.queryByText("Coca 33 cl")).toBeNull();
    await tap("✕");
    expect(screen.getByText("Coca 33 cl")).toBeTruthy();

    await tap("Coca 33 cl");
    await tap("Coca 33 cl");
    expect(cartBar().getByText("2× Coca 33 cl")).toBeTruthy();
    expect(screen.getByText("2 articles")).toBeTruthy();
    const header = screen.getAllByRole("button").map((b) => b.textContent);
    expect(["Vider", "↻", "🧾 Commande", "↓ Entrée"].map((label) => header.indexOf(label))).toEqual(
      [0, 1, 2, 3].map((n) => header.indexOf("Vider") + n),
    );
    await act(async () => fireEvent.click(screen.getByLabelText("Retirer Coca 33 cl")));
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    await tap("Vider");
    expect(screen.queryByTestId("cart-bar")).toBeNull();
  });

  it("the picker refuses an empty required group, then adds the item with its option", async () => {
    await renderTill();
    await tap("Complète");
    const picker = within(screen.getByTestId("modifier-picker"));
    expect(picker.getByText("Requis")).toBeTruthy();
    expect(picker.getByText(`+${formatMoney(500)}`)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("picker-add")));
    expect(getCurrent()).toMatchObject({
      title: "Sélection requise",
      message: 'Veuillez choisir une option pour "Galette"',
    });
    act(() => dismissAlert());
    await act(async () => fireEvent.click(picker.getByText("Froment")));
    await act(async () => fireEvent.click(picker.getByText("Sarrasin")));
    expect(screen.getByTestId("picker-add").textContent).toBe(`Ajouter  ·  ${formatMoney(12500)}`);
    await act(async () => fireEvent.click(screen.getByTestId("picker-add")));
    expect(screen.queryByTestId("modifier-picker")).toBeNull();
    expect(cartBar().getByText("1× Complète")).toBeTruthy();
    expect(cartBar().getByText("Sarrasin")).toBeTruthy();
    expect(screen.getByTestId("cart-checkout").textContent).toBe(`1 articleEncaisser${formatMoney(12500)}`);
  });

  it("shows the grid loading, not an empty menu, until the store's menu arrives", async () => {
    let answer: (reply: Reply) => void = () => {};
    const fallback = route;
    route = (method, path, arg) =>
      path === "/stores/s1/menu"
        ? (new Promise((resolve) => (answer = resolve)) as unknown as Reply)
        : fallback(method, path, arg);
    render(
      <ServerTestRoot>
        <PosProvider>
          <POSScreen />
        </PosProvider>
      </ServerTestRoot>,
    );
    expect(await screen.findByText("Chargement du menu…")).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "Chargement du menu" })).toBeTruthy();
    expect(screen.queryByText("Aucun article disponible")).toBeNull();
    await act(async () => answer(ok(MENU)));
    expect(screen.getByText("Complète")).toBeTruthy();
    expect(screen.queryByText("Chargement du menu…")).toBeNull();
  });

  it("drops the answer of a superseded menu load and keeps the cart when a load fails", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    const pending = new Map<string, (reply: Reply) => void>();
    vi.mocked(api.get).mockImplementation(
      ((path: string) =>
        new Promise((resolve) => pending.set(path, resolve as (reply: Reply) => void))) as never,
    );
    await act(async () => fireEvent.click(screen.getByLabelText("Recharger le menu")));
    expect(screen.getByLabelText("Recharger le menu").getAttribute("aria-disabled")).toBe("true");
    // The store changes while the reload runs: the late answer for the first store is dropped.
    await act(async () => fireEvent.click(screen.getByText("changer de magasin")));
    await act(async () => pending.get("/stores/s2/menu")?.(ok([MENU[1]])));
    await act(async () => pending.get("/stores/s1/menu")?.(ok(MENU)));
    expect(screen.queryByText("Complète")).toBeNull();
    expect(screen.getByText("Coca 33 cl", { selector: "div" })).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByLabelText("Recharger le menu")));
    await act(async () => pending.get("/stores/s2/menu")?.(refused("boom", 500)));
    // The failed reload is told with "Réessayer", over the store's menu it keeps: never an empty grid.
    expect(screen.getByTestId("menu-grid-failure").textContent).toBe("⚠️ boomRéessayer");
    expect(screen.getByTestId("menu-grid-retry")).toBeTruthy();
    expect(screen.queryByText("Aucun article disponible")).toBeNull();
    expect(screen.getByText("Coca 33 cl", { selector: "div" })).toBeTruthy();
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });
});

describe("checkout", () => {
  it("a cash sale with change sends the order with a key, prints, and shows the confirmation", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await pickComplete("Sarrasin");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    await act(async () => fireEvent.change(sheet.getByLabelText("Reçu"), { target: { value: "20 000" } }));
    expect(sheet.getByText(norm(`Rendu : ${formatMoney(4500)}`))).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText(norm(`Valider — ${formatMoney(15500)}`))));

    const [[, body, options]] = orderPosts();
    expect(body).toMatchObject({
      type: "ON_SITE",
      paymentMethod: "CASH",
      paymentStatus: "PAID",
      customerName: "Client",
      customerPhone: "-",
      total: 15500,
      storeId: "s1",
      shiftId: "sh1",
      deviceId: "d1",
      items: [
        { menuItemId: "i-coca", price: 3000, quantity: 1, options: [], subtotal: 3000 },
        {
          menuItemId: "i-comp",
          price: 12500,
          quantity: 1,
          options: [{ id: "o-sar", name: "Sarrasin", priceAdjustment: 500 }],
          subtotal: 12500,
        },
      ],
    });
    expect((options as { headers: Record<string, string> }).headers["Idempotency-Key"]).toMatch(/^sale-/);
    expect(printed.calls).toEqual([{ reference: "CMD-0042", overrides: { printKitchen: true } }]);
    expect(screen.queryByTestId("checkout")).toBeNull();
    expect(screen.queryByTestId("cart-bar")).toBeNull();
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");

    await tap("🖨 Reçu");
    await tap("🍳 Cuisine");
    await tap("🖨 Reçu");
    expect(printed.calls.slice(1).map((c) => c.overrides)).toEqual([
      { printReceipt: true, enabled: true },
      { printKitchen: true, printReceipt: false, enabled: true },
      { printReceipt: true, enabled: true },
    ]);
    await tap("Nouvelle vente");
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
  });

  it("a print failure known at once is read before the confirmation, which then takes the focus", async () => {
    printed.onPrint = () => Alert.alert("Impression", "Commande enregistrée.\nReçu : imprimante introuvable");
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()?.title).toBe("Impression");
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
    await act(async () => dismissAlert());
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Nouvelle vente"));
  });

  it("refuses short or unreadable cash before sending anything", async () => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    for (const [typed, shown] of [
      ["8000", formatMoney(8000)],
      ["huit mille", "huit mille"],
    ]) {
      await act(async () => fireEvent.change(sheet.getByLabelText("Reçu"), { target: { value: typed } }));
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      expect(getCurrent()).toMatchObject({
        title: "Montant insuffisant",
        message: `Le montant reçu (${shown}) est inférieur au total (${formatMoney(9000)}).`,
      });
      act(() => dismissAlert());
    }
    expect(orderPosts()).toEqual([]);
  });

  it('Enter in "Reçu" validates as the button does; the next sale starts in the search field', async () => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const received = within(screen.getByTestId("checkout")).getByLabelText("Reçu");
    for (const [typed, sent] of [
      ["8000", 0],
      ["10 000", 1],
    ] as const) {
      await act(async () => fireEvent.change(received, { target: { value: typed } }));
      await act(async () => fireEvent.keyDown(received, { key: "Enter" }));
      expect(orderPosts()).toHaveLength(sent);
      if (sent === 0) {
        expect(getCurrent()?.title).toBe("Montant insuffisant");
        act(() => dismissAlert());
      }
    }
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
    await tap("Nouvelle vente");
    expect(document.activeElement).toBe(screen.getByLabelText("Rechercher un article"));
  });

  it("a take-away deferred sale adds packaging, prints the kitchen ticket alone", async () => {
    await renderTill();
    await tap("Fromage");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    await act(async () => fireEvent.click(sheet.getByText("🥡 À emporter")));
    expect(sheet.getByText("Emballage")).toBeTruthy();
    expect(sheet.getByText(norm(formatMoney(1000)))).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText("Payer plus tard")));
    expect(sheet.queryByText("Partagé")).toBeNull();
    expect(sheet.queryByText("Espèces")).toBeNull();
    await act(async () =>
      fireEvent.click(sheet.getByText(norm(`Enregistrer (non payée) — ${formatMoney(19000)}`))),
    );
    const [[, body]] = orderPosts();
    expect(body).toMatchObject({ type: "TAKEAWAY", paymentStatus: "UNPAID", total: 19000 });
    expect(body).not.toHaveProperty("paymentMethod");
    expect(printed.calls).toEqual([
      { reference: "CMD-0042", overrides: { printKitchen: true, printReceipt: false } },
    ]);
  });

  it("the split editor fills the second line, shows its badge and sends the parts in editor order", async () => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    await act(async () => fireEvent.click(sheet.getByText("Partagé")));
    await act(async () =>
      fireEvent.change(sheet.getByLabelText("Montant 1"), { target: { value: "6 000" } }),
    );
    expect((sheet.getByLabelText("Montant 2") as HTMLInputElement).value).toBe("3000");
    expect(sheet.getByText(norm(`✓ Total : ${formatMoney(9000)}`))).toBeTruthy();
    await act(async () => fireEvent.change(sheet.getByLabelText("Montant 2"), { target: { value: "1000" } }));
    expect(sheet.getByText(norm(`Restant : ${formatMoney(2000)}`))).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()?.title).toBe("Montant invalide");
    act(() => dismissAlert());
    await act(async () => fireEvent.change(sheet.getByLabelText("Montant 2"), { target: { value: "3000" } }));
    await act(async () => fireEvent.click(sheet.getByLabelText("Carte 1")));
    await act(async () => fireEvent.click(sheet.getByLabelText("Orange Money 2")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    const [[, body]] = orderPosts();
    expect(body).toMatchObject({
      paymentStatus: "PAID",
      payments: [
        { method: "CARD", amount: 6000 },
        { method: "ORANGE_MONEY", amount: 3000 },
      ],
    });
    expect(body).not.toHaveProperty("paymentMethod");
  });

  it("automatic loyalty: a paid sale with a phone asks for points, records them once and prints", async () => {
    session.loyaltyAutoEnabled = true;
    const card = {
      id: "k1",
      cardCode: "KR-ABC",
      status: "ASSIGNED",
      currentStampCount: 9,
      customer: { fullName: "Rivo" },
    };
    route = (method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (method === "post" && path === "/orders") return ok(ORDER);
      if (path === "/loyalty/cards/find-or-create") return result({ card, created: false });
      if (path === "/loyalty/cards/k1/purchases") return result(card);
      return ok(null);
    };
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    expect(sheet.getByText("Téléphone client (fidélité auto)")).toBeTruthy();
    fireEvent.change(sheet.getByLabelText("Nom client (optionnel)"), { target: { value: "Client" } });
    fireEvent.change(sheet.getByLabelText("Téléphone client"), { target: { value: " 034 11 222 33 " } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(orderPosts()[0][1]).toMatchObject({ customerPhone: "034 11 222 33" });
    const step = within(await screen.findByTestId("loyalty-step"));
    expect(step.getByText("Commande CMD-0042")).toBeTruthy();
    expect(step.getByText("✓ Carte trouvée")).toBeTruthy();
    // The typed "Client" gives way to the card's name; the settings' threshold of 10 applies.
    expect(step.getByText("Rivo · 9/10 tampon(s)")).toBeTruthy();
    expect(requests.find((r) => r.path === "/loyalty/cards/find-or-create")?.arg).toEqual({
      phoneNumber: "034 11 222 33",
      fullName: "Client",
    });
    expect(printed.calls).toEqual([]);
    // 9 stamps of 10: the stepper stops at the threshold.
    for (let i = 0; i < 12; i++) fireEvent.click(step.getByLabelText("Plus de points"));
    expect(step.getByTestId("loyalty-points").textContent).toBe("10");
    for (let i = 0; i < 8; i++) fireEvent.click(step.getByLabelText("Moins de points"));
    await act(async () => fireEvent.click(step.getByText("Confirmer les points")));
    const purchases = requests.filter((r) => r.path === "/loyalty/cards/k1/purchases");
    expect(purchases).toHaveLength(1);
    expect(purchases[0].arg).toEqual({ amount: 9000, points: 2, note: "CMD-0042", skipWhatsapp: false });
    expect(Object.keys(purchases[0].arg as object)).toEqual(["amount", "points", "note", "skipWhatsapp"]);
    expect(loadString(loyaltyDoneKey("ord1"))).toBe("done");
    expect(printed.calls).toEqual([{ reference: "CMD-0042", overrides: { printKitchen: true } }]);
    expect(screen.getByTestId("sale-confirm")).toBeTruthy();
  });

  it.each([
    { button: "Valider le cadeau", stamps: 10, path: "/loyalty/cards/k1/rewards/validate" },
    { button: "Confirmer les points", stamps: 3, path: "/loyalty/cards/k1/purchases" },
  ])("automatic loyalty: ✕ and Escape wait while $button runs; the sale finishes once", async (c) => {
    session.loyaltyAutoEnabled = true;
    const card = { id: "k1", cardCode: "KR-ABC", status: "ASSIGNED", currentStampCount: c.stamps };
    let answer: (reply: Reply) => void = () => {};
    route = (method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (method === "post" && path === "/orders") return ok(ORDER);
      if (path === "/loyalty/cards/find-or-create") return result({ card, created: false });
      if (path === c.path) return new Promise((resolve) => (answer = resolve)) as unknown as Reply;
      return ok(null);
    };
    const step = await sellToLoyaltyStep();
    await act(async () => fireEvent.click(step.getByText(c.button)));
    const close = screen.getByLabelText("Fermer la fenêtre");
    expect(close.getAttribute("aria-disabled")).toBe("true");
    await act(async () => fireEvent.click(close));
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.getByTestId("loyalty-step")).toBeTruthy();
    expect(printed.calls).toEqual([]);

    await act(async () => answer(result(card)));
    await waitFor(() => expect(screen.queryByTestId("checkout")).toBeNull());
    expect(printed.calls).toHaveLength(1);
    expect(screen.getAllByTestId("sale-confirm")).toHaveLength(1);
    await tap("Coca 33 cl");
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });

  it.each<[string, Reply, string | undefined]>([
    [
      "given by the card, marks the order and its tickets",
      result({ ok: true }),
      "sans oignon | 🎁 Cadeau fidélité offert",
    ],
    ["refused by the card, marks nothing", refused("Aucune récompense disponible", 409), "sans oignon"],
  ])(
    "manual card: the gift, validated only once the order exists, when %s",
    async (_name, validation, notes) => {
      const card = {
        id: "k2",
        cardCode: "KR-GIFT",
        status: "ASSIGNED",
        currentStampCount: 10,
        customer: { fullName: "Hery", phoneNumber: "+261340000002" },
      };
      let failCreation = true;
      route = (method, path, arg) => {
        if (path === "/stores/s1/menu") return ok(MENU);
        if (method === "post" && path === "/orders")
          return failCreation
            ? refused("Stock épuisé", 400)
            : ok({ ...ORDER, notes: (arg as { notes?: string }).notes });
        if (method === "patch" && path === "/orders/ord1/notes") return ok({ ...ORDER, ...(arg as object) });
        if (path === "/loyalty/cards/code/KR%2FGIFT") return result(card);
        if (path === "/loyalty/cards/k2/rewards/validate") return validation;
        return method === "post" && path.startsWith("/loyalty") ? result(card) : ok(null);
      };
      await renderTill();
      await tap("Fromage");
      await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
      const sheet = within(screen.getByTestId("checkout"));
      expect(sheet.getByText("Téléphone client (optionnel)")).toBeTruthy();
      fireEvent.change(sheet.getByLabelText("Commentaire (optionnel)"), {
        target: { value: " sans oignon " },
      });
      fireEvent.change(sheet.getByLabelText("Carte fidélité"), { target: { value: " kr/gift " } });
      await act(async () => fireEvent.click(sheet.getByText("Chercher")));
      const found = within(await screen.findByTestId("loyalty-card-found"));
      expect(found.getByText("🎁 Cadeau disponible")).toBeTruthy();
      fireEvent.click(found.getByText("Valider le cadeau"));
      // Chosen is not validated: the block says when it will be, and never "validé" before.
      expect(found.getByText("🎁 Cadeau choisi")).toBeTruthy();
      expect(found.getByText("Il sera validé à l'encaissement.")).toBeTruthy();
      expect(found.queryByText("✓ Cadeau validé")).toBeNull();
      const loyaltyPosts = () => requests.filter((r) => r.method === "post" && r.path.startsWith("/loyalty"));

      // The creation fails: no gift is recorded for a sale that did not happen.
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      act(() => dismissAlert());
      expect(loyaltyPosts()).toEqual([]);

      failCreation = false;
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      // The order is created without the mark; it gets it only once the card has given the gift.
      expect(orderPosts().at(-1)?.[1]).toMatchObject({
        customerPhone: "+261340000002",
        notes: "sans oignon",
      });
      expect(loyaltyPosts().map((r) => [r.path, r.arg])).toEqual([
        ["/loyalty/cards/k2/rewards/validate", undefined],
        ["/loyalty/cards/k2/purchases", { amount: 9000, note: "Vente caisse CMD-0042", skipWhatsapp: true }],
      ]);
      const marks = requests.filter((r) => r.method === "patch").map((r) => [r.path, r.arg]);
      const given = notes?.includes("Cadeau") === true;
      expect(marks).toEqual(given ? [["/orders/ord1/notes", { notes }]] : []);
      expect(printedNotes).toEqual([notes]);
      if (!given) {
        // The refusal is the top layer: the confirmation waits until it is answered.
        expect(getCurrent()).toMatchObject({ title: "Fidélité", message: "Aucune récompense disponible" });
        expect(screen.queryByTestId("sale-confirm")).toBeNull();
        expect(screen.getByRole("alert").textContent).toContain("Aucune récompense disponible");
        await act(async () => dismissAlert());
      }
      expect(screen.getByTestId("sale-confirm")).toBeTruthy();
    },
  );

  it.each([
    ["lets the shift go", "La période de travail de cette caisse est fermée — rouvrez la caisse", true],
    ["lets the shift go", "La période de travail n'appartient pas à cette caisse", true],
    ["keeps the shift and the cart", "La période de travail appartient à un autre magasin", false],
    ["keeps the shift and the cart", "Stock épuisé pour Coca 33 cl", false],
  ])('a sale refused with "%2$s" %1$s', async (_name, refusal, letGo) => {
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const menu = route;
    route = (method, path, arg) =>
      method === "post" && path === "/orders" ? refused(refusal) : menu(method, path, arg);
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(printed.calls).toEqual([]);
    expect(JSON.parse(loadString(StorageKeys.posDevice) ?? "null")).toMatchObject({ id: "d1" });
    if (letGo) {
      expect(getCurrent()).toMatchObject({ title: SHIFT_LET_GO_TITLE, message: shiftLetGoMessage(refusal) });
      expect(screen.queryByTestId("checkout")).toBeNull();
      expect(loadString(StorageKeys.posActiveShift)).toBe("");
      return;
    }
    // Not about this till's shift: the back-end's reason is shown, the sheet, cart and shift stay.
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: `${CREATE_ORDER_ERROR} : ${refusal}` });
    act(() => dismissAlert());
    expect(screen.getByTestId("checkout")).toBeTruthy();
    expect(JSON.parse(loadString(StorageKeys.posActiveShift) ?? "null")).toMatchObject({ id: "sh1" });
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });

  it("loyalty off: neither the card field nor the step", async () => {
    session.loyaltyOn = false;
    session.loyaltyAutoEnabled = true;
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    expect(sheet.getByText("Téléphone client (optionnel)")).toBeTruthy();
    expect(sheet.queryByText("Carte fidélité (optionnel)")).toBeNull();
    fireEvent.change(sheet.getByLabelText("Téléphone client"), { target: { value: "034 11 222 33" } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(screen.queryByTestId("loyalty-step")).toBeNull();
    expect(screen.getByTestId("sale-confirm")).toBeTruthy();
  });

  it("adds to an open order and prints exactly the lines the append created, not another till's", async () => {
    const line = (id: string, name: string, menuItemId?: string) => ({
      id,
      name,
      price: 1000,
      quantity: 1,
      options: [],
      subtotal: 1000,
      ...(menuItemId ? { menuItemId } : {}),
    });
    const open = { id: "o7", reference: "CMD-0007", customerName: "Table 3", total: 3000, status: "PENDING" };
    route = (method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (path === "/tables/open-orders") return ok([open]);
      if (method === "get" && path === "/orders/o7")
        return ok({ ...open, items: [line("l1", "A", "i1"), line("l2", "B", "i2"), line("l3", "C", "i3")] });
      if (method === "post" && path === "/orders/o7/items") {
        // Another till added a line meanwhile, and billiard time was charged: neither is this append's.
        const items = [
          line("l1", "A", "i1"),
          line("l2", "B", "i2"),
          line("l3", "C", "i3"),
          line("l4", "Autre caisse", "i4"),
          line("bt", "Billard 30 min"),
          line("n1", "Fromage", "i-fro"),
          line("n2", "Coca 33 cl", "i-coca"),
        ];
        return {
          ...ok({ ...open, items }),
          data: { data: { ...open, items }, appendedItemIds: ["n1", "n2"] },
        };
      }
      return ok(null);
    };
    await renderTill();
    await act(async () => fireEvent.click(screen.getByText("🧾 Commande")));
    const picker = within(await screen.findByTestId("open-orders"));
    await act(async () =>
      fireEvent.click(
        await picker.findByText(`CMD-0007 — Table 3 — ${formatMoney(3000)}`, { normalizer: (text) => text }),
      ),
    );
    expect(screen.getByText("🧾 Ajout à la commande CMD-0007 · Table 3")).toBeTruthy();
    expect(screen.queryByText("🧾 Commande")).toBeNull();
    await tap("Fromage");
    await tap("Coca 33 cl");
    const append = within(screen.getByTestId("cart-append"));
    expect(append.getByText("2 articles")).toBeTruthy();
    expect(append.getByText("Ajouter à la commande")).toBeTruthy();
    expect(append.getByText(formatMoney(12000), { normalizer: (text) => text })).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByTestId("cart-append"));
      fireEvent.click(screen.getByTestId("cart-append"));
    });
    const posts = requests.filter((r) => r.method === "post" && r.path === "/orders/o7/items");
    expect(posts).toHaveLength(1);
    expect((posts[0].arg as { items: { menuItemId: string }[] }).items.map((i) => i.menuItemId)).toEqual([
      "i-fro",
      "i-coca",
    ]);
    expect(getCurrent()).toMatchObject({
      title: "Articles ajoutés",
      message: "Ajoutés à la commande CMD-0007.",
    });
    act(() => dismissAlert());
    await waitFor(() => expect(printed.calls).toHaveLength(1));
    const ticket = printed.calls[0] as unknown as { overrides: unknown };
    expect(ticket.overrides).toEqual({ printKitchen: true, printReceipt: false });
    expect(printedItems[0]).toEqual(["Fromage", "Coca 33 cl"]);
    expect(screen.queryByTestId("cart-bar")).toBeNull();
    fireEvent.click(screen.getByText("Quitter"));
    expect(screen.queryByTestId("append-banner")).toBeNull();
  });

  it("a routed order that cannot be loaded is reported once", async () => {
    route = (method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (method === "get" && path === "/orders/gone") return refused("Commande introuvable", 404);
      return ok(null);
    };
    const handled = vi.fn();
    const view = render(
      <ServerTestRoot>
        <PosProvider>
          <POSScreen targetOrderId="gone" onTargetHandled={handled} />
          <AlertHost />
        </PosProvider>
      </ServerTestRoot>,
    );
    await screen.findByText("Complète");
    await waitFor(() => expect(getCurrent()?.message).toBe("Impossible de charger la commande sélectionnée"));
    act(() => dismissAlert());
    view.rerender(
      <ServerTestRoot>
        <PosProvider>
          <POSScreen targetOrderId="gone" onTargetHandled={handled} />
          <AlertHost />
        </PosProvider>
      </ServerTestRoot>,
    );
    expect(requests.filter((r) => r.path === "/orders/gone")).toHaveLength(1);
    expect(handled).toHaveBeenCalledTimes(1);
  });

  it("a failed load of the open orders says so and offers to try again, never an empty list", async () => {
    let fails = true;
    const open = { id: "o7", reference: "CMD-0007", customerName: "Table 3", total: 3000, status: "PENDING" };
    route = (_method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (path === "/tables/open-orders") return fails ? refused("Base indisponible", 500) : ok([open]);
      return ok(null);
    };
    await renderTill();
    await act(async () => fireEvent.click(screen.getByText("🧾 Commande")));
    const picker = within(await screen.findByTestId("open-orders"));
    expect((await picker.findByTestId("open-orders-list-failure")).textContent).toContain(
      "Base indisponible",
    );
    expect(picker.queryByText("Aucune commande ouverte pour ce magasin.")).toBeNull();
    fails = false;
    await act(async () => fireEvent.click(picker.getByText("Réessayer")));
    await picker.findByText(`CMD-0007 — Table 3 — ${formatMoney(3000)}`, { normalizer: (text) => text });
    expect(picker.queryByTestId("open-orders-list-failure")).toBeNull();
  });

  describe("adding to an open order, with answers held back", () => {
    const openOrder = (id: string, reference: string) => ({
      id,
      reference,
      customerName: "Table 3",
      total: 3000,
      status: "PENDING",
      items: [],
    });
    let held: Map<string, (reply: Reply) => void>;
    /** Answers `path` only when the test releases it. */
    const holdBack = (path: string) =>
      new Promise<Reply>((resolve) => held.set(path, resolve)) as unknown as Reply;
    const release = (path: string, reply: Reply) =>
      waitFor(() => expect(held.has(path)).toBe(true)).then(() =>
        act(async () => {
          held.get(path)?.(reply);
          held.delete(path);
          // The store tells its screens at the next tick.
          await new Promise((resolve) => setTimeout(resolve, 0));
        }),
      );
    const banner = () => screen.queryByTestId("append-banner")?.textContent ?? null;

    beforeEach(() => {
      held = new Map();
      route = (method, path) => {
        if (path === "/stores/s1/menu") return ok(MENU);
        if (path === "/tables/open-orders") return ok([openOrder("o7", "CMD-0007")]);
        if (method === "get" && path.startsWith("/orders/")) return holdBack(path);
        if (method === "post" && path === "/orders/o7/items") return holdBack(path);
        return ok(null);
      };
    });

    function renderRouted(targetOrderId?: string) {
      return (
        <ServerTestRoot>
          <PosProvider>
            <POSScreen targetOrderId={targetOrderId} />
            <AlertHost />
          </PosProvider>
        </ServerTestRoot>
      );
    }

    async function targetO7() {
      const view = render(renderRouted("o7"));
      await screen.findByText("Complète");
      await release("/orders/o7", ok(openOrder("o7", "CMD-0007")));
      await waitFor(() => expect(banner()).toContain("CMD-0007 · Table 3"));
      return view;
    }

    /** Sends a cart of one "Fromage" and holds the append's answer. */
    async function appendHeld() {
      await tap("Fromage");
      await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
      expect(held.has("/orders/o7/items")).toBe(true);
    }

    it("keeps for the next press what was tapped while the append ran", async () => {
      await targetO7();
      await appendHeld();
      await tap("Fromage");
      await tap("Coca 33 cl");
      await release("/orders/o7/items", ok(openOrder("o7", "CMD-0007")));
      act(() => dismissAlert());
      expect(cartBar().getByText("1× Fromage")).toBeTruthy();
      expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
      expect(banner()).toContain("CMD-0007");
      await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
      const sent = requests.filter((r) => r.path === "/orders/o7/items");
      expect(
        sent.map((r) => (r.arg as { items: { menuItemId: string }[] }).items.map((i) => i.menuItemId)),
      ).toEqual([["i-fro"], ["i-fro", "i-coca"]]);
    });

    it.each<[string, Reply, { title: string; message: string }]>([
      [
        "answered",
        ok(openOrder("o7", "CMD-0007")),
        { title: "Articles ajoutés", message: "Ajoutés à la commande CMD-0007." },
      ],
      [
        "refused, its failure naming the order left",
        refused("Cette commande n'est plus ouverte (payée ou annulée)"),
        {
          title: "Erreur",
          message:
            "Ajout d'articles à la commande CMD-0007 refusé : Cette commande n'est plus ouverte (payée ou annulée)",
        },
      ],
    ])("'Quitter' pressed while the append runs stays quit, the append %s", async (_name, reply, alert) => {
      await targetO7();
      await appendHeld();
      await tap("Quitter");
      await release("/orders/o7/items", reply);
      expect(getCurrent()).toMatchObject(alert);
      act(() => dismissAlert());
      expect(banner()).toBeNull();
      expect(screen.queryByTestId("cart-bar")).toBeNull();
      expect(screen.getByText("🧾 Commande")).toBeTruthy();
    });

    it("a routed order that fails to load leaves the till without the previous target", async () => {
      const view = await targetO7();
      view.rerender(renderRouted("o9"));
      await release("/orders/o9", refused("Commande introuvable", 404));
      await waitFor(() =>
        expect(getCurrent()?.message).toBe("Impossible de charger la commande sélectionnée"),
      );
      act(() => dismissAlert());
      expect(banner()).toBeNull();
    });

    it("a routed order arriving while a picked row loads wins, whichever answers first", async () => {
      const view = render(renderRouted());
      await screen.findByText("Complète");
      await tap("🧾 Commande");
      const picker = within(await screen.findByTestId("open-orders"));
      await act(async () =>
        fireEvent.click(await picker.findByText(/^CMD-0007 — Table 3/, { normalizer: (text) => text })),
      );
      view.rerender(renderRouted("o8"));
      expect(held.has("/orders/o8")).toBe(true);
      await release("/orders/o8", ok(openOrder("o8", "CMD-0008")));
      await release("/orders/o7", ok(openOrder("o7", "CMD-0007")));
      expect(banner()).toContain("CMD-0008");
    });
  });

  it("a failed creation keeps the sheet; the retry sends the same key; ✕ and Escape wait for the answer", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    route = (method, path) =>
      method === "post" && path === "/orders" ? refused("Stock épuisé", 400) : ok(MENU);
    fireEvent.change(screen.getByLabelText("Nom client (optionnel)"), { target: { value: "Rivo" } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()).toMatchObject({
      title: "Erreur",
      message: "Erreur lors de la création de la commande : Stock épuisé",
    });
    act(() => dismissAlert());
    expect((screen.getByLabelText("Nom client (optionnel)") as HTMLInputElement).value).toBe("Rivo");

    let answer: (reply: Reply) => void = () => {};
    vi.mocked(api.post).mockImplementation(
      (() => new Promise((resolve) => (answer = resolve as (reply: Reply) => void))) as never,
    );
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    await act(async () => fireEvent.click(screen.getByLabelText("Fermer la fenêtre")));
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.getByTestId("checkout")).toBeTruthy();
    const [first, second, ...more] = vi.mocked(api.post).mock.calls.filter(([path]) => path === "/orders");
    expect(more).toEqual([]);
    const key = (call: unknown[]) =>
      (call[2] as { headers: Record<string, string> }).headers["Idempotency-Key"];
    expect(key(second)).toBe(key(first));
    await act(async () => answer(ok(ORDER)));
    await waitFor(() => expect(screen.queryByTestId("checkout")).toBeNull());
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
  });

  it("closing the sheet keeps the cart and a new opening starts afresh", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    fireEvent.change(screen.getByLabelText("Nom client (optionnel)"), { target: { value: "Rivo" } });
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.queryByTestId("checkout")).toBeNull();
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    expect((screen.getByLabelText("Nom client (optionnel)") as HTMLInputElement).value).toBe("");
    expect(orderPosts()).toEqual([]);
  });
});

describe("cash movements and closing", () => {
  it("records a movement read with blanks and a comma; a failure keeps the sheet", async () => {
    await renderTill();
    await tap("↑ Sortie");
    const sheet = within(screen.getByTestId("cash-movement"));
    expect(sheet.getByText("Enregistrer la sortie")).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText("↓ Entrée")));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: "1 500,5" } });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    expect(getCurrent()).toMatchObject({ title: "Motif requis" });
    act(() => dismissAlert());
    fireEvent.change(sheet.getByLabelText("Motif"), { target: { value: " apport monnaie " } });
    route = () => refused("Période de travail fermée", 409);
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Période de travail fermée" });
    act(() => dismissAlert());
    route = () => ok({ id: "m1" });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    const posts = requests.filter((r) => r.path === "/shifts/sh1/movements");
    expect(posts.map((r) => r.arg)).toEqual([
      { type: "IN", amount: 1500.5, reason: "apport monnaie" },
      { type: "IN", amount: 1500.5, reason: "apport monnaie" },
    ]);
    await waitFor(() => expect(screen.queryByTestId("cash-movement")).toBeNull());
  });

  it("'Fermer' opens the shift closing and '← Retour' brings the same cart back", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await tap("Fermer");
    await screen.findByText("Fermeture de caisse");
    await tap("← Retour");
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });
});

describe("answers lost to the time-out, then pressed again", () => {
  const keyOf = (path: string) =>
    vi
      .mocked(api.post)
      .mock.calls.filter(([p]) => p === path)
      .map((call) => (call[2] as { headers: Record<string, string> }).headers["Idempotency-Key"]);
  /** The first answer of `path` is lost; every later one is `reply`. */
  const lostOnce = (path: string, reply: (arg: unknown) => Reply, base: Route): Route => {
    let lost = false;
    return (method, p, arg) => {
      if (method === "post" && p === path) {
        if (!lost) {
          lost = true;
          return timedOut;
        }
        return reply(arg);
      }
      return base(method, p, arg);
    };
  };
  const expectTimeoutText = () => {
    expect(getCurrent()?.message).toBe(TIMEOUT_TEXT);
    expect(document.body.textContent).not.toContain("TIMEOUT_ERROR");
  };
  /** The write went out twice, both times with the one key of its intent. */
  const expectSentTwiceWithOneKey = (path: string, kind: string) => {
    const [first, second, ...more] = keyOf(path);
    expect(more).toEqual([]);
    expect(first).toMatch(new RegExp(`^${kind}-`));
    expect(second).toBe(first);
  };
  /** Opens the till's movement sheet from `button`, fills it and saves. */
  const sendMovement = async (button: "↓ Entrée" | "↑ Sortie", amount: string, reason: string) => {
    await renderTill();
    await tap(button);
    const sheet = within(screen.getByTestId("cash-movement"));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: amount } });
    fireEvent.change(sheet.getByLabelText("Motif"), { target: { value: reason } });
    const save = button === "↓ Entrée" ? "Enregistrer l'entrée" : "Enregistrer la sortie";
    await act(async () => fireEvent.click(sheet.getByText(save)));
    return sheet;
  };
  const customerCard = (id: string, cardCode: string, stamps: number, fullName: string) => ({
    id,
    cardCode,
    status: "ASSIGNED",
    currentStampCount: stamps,
    customer: { fullName },
  });

  it("an append: its lines stay locked, the retry sends them alone with the same key, the kitchen gets them once", async () => {
    const open = { id: "o7", reference: "CMD-0007", customerName: "Table 3", total: 0, status: "PENDING" };
    const created = { id: "n1", name: "Fromage", menuItemId: "i-fro", price: 9000, quantity: 1, options: [] };
    const base = route;
    route = lostOnce(
      "/orders/o7/items",
      () => ({ ...ok(null), data: { data: { ...open, items: [created] }, appendedItemIds: ["n1"] } }),
      (method, path, arg) =>
        method === "get" && path === "/orders/o7" ? ok({ ...open, items: [] }) : base(method, path, arg),
    );
    render(
      <ServerTestRoot>
        <PosProvider>
          <POSScreen targetOrderId="o7" />
          <AlertHost />
        </PosProvider>
      </ServerTestRoot>,
    );
    await screen.findByText("🧾 Ajout à la commande CMD-0007 · Table 3");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
    expectTimeoutText();
    act(() => dismissAlert());
    // The lines sent may be on the order: they cannot change until the append is answered.
    const minus = screen.getByLabelText("Retirer Fromage");
    expect(minus.getAttribute("aria-disabled")).toBe("true");
    expect(cartBar().getByText("Envoi à la commande à confirmer")).toBeTruthy();
    await act(async () => fireEvent.click(minus));
    expect(cartBar().getByText("1× Fromage")).toBeTruthy();
    await tap("Coca 33 cl");

    await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
    const posts = requests.filter((r) => r.path === "/orders/o7/items");
    expect(
      posts.map((r) => (r.arg as { items: { menuItemId: string }[] }).items.map((i) => i.menuItemId)),
    ).toEqual([["i-fro"], ["i-fro"]]);
    const [first, second] = keyOf("/orders/o7/items");
    expect(first).toMatch(/^order-append-/);
    expect(second).toBe(first);
    expect(getCurrent()?.title).toBe("Articles ajoutés");
    act(() => dismissAlert());
    await waitFor(() => expect(printedItems).toEqual([["Fromage"]]));
    // What was tapped meanwhile stays for the next press, which is a new intent.
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    expect(cartBar().queryByText("1× Fromage")).toBeNull();
    await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
    expect(keyOf("/orders/o7/items")[2]).not.toBe(first);
  });

  it("a cash movement: the sheet stays, the retry sends the same key once, then closes", async () => {
    route = lostOnce("/shifts/sh1/movements", () => ok({ id: "m1" }), route);
    const sheet = await sendMovement("↓ Entrée", "20 000", "monnaie");
    expectTimeoutText();
    act(() => dismissAlert());
    expect(screen.getByTestId("cash-movement")).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    expectSentTwiceWithOneKey("/shifts/sh1/movements", "shift-movement");
    await waitFor(() => expect(screen.queryByTestId("cash-movement")).toBeNull());
  });

  it("a cash movement refused as the shift closed elsewhere lets the shift go, as a sale does", async () => {
    const refusal = "Cette période de travail est fermée";
    const base = route;
    route = (method, path, arg) =>
      method === "post" && path === "/shifts/sh1/movements" ? refused(refusal) : base(method, path, arg);
    await sendMovement("↑ Sortie", "500", "fournisseur");
    expect(getCurrent()).toMatchObject({ title: SHIFT_LET_GO_TITLE, message: shiftLetGoMessage(refusal) });
    expect(loadString(StorageKeys.posActiveShift)).toBe("");
    expect(screen.queryByTestId("cash-movement")).toBeNull();
  });

  it("an automatic gift: the step stays, the retry validates with the same key and finishes the sale once", async () => {
    session.loyaltyAutoEnabled = true;
    const card = { id: "k1", cardCode: "KR-ABC", status: "ASSIGNED", currentStampCount: 10 };
    const base = route;
    route = lostOnce(
      "/loyalty/cards/k1/rewards/validate",
      () => result(card),
      (method, path, arg) =>
        path === "/loyalty/cards/find-or-create" ? result({ card, created: false }) : base(method, path, arg),
    );
    const step = await sellToLoyaltyStep();
    await act(async () => fireEvent.click(step.getByText("Valider le cadeau")));
    expectTimeoutText();
    act(() => dismissAlert());
    expect(printed.calls).toEqual([]);
    await act(async () => fireEvent.click(step.getByText("Valider le cadeau")));
    expectSentTwiceWithOneKey("/loyalty/cards/k1/rewards/validate", "order-gift");
    await waitFor(() => expect(screen.getAllByTestId("sale-confirm")).toHaveLength(1));
    expect(printed.calls).toHaveLength(1);
  });

  it.each<[string, "Valider" | "✕", boolean, number, boolean]>([
    ["Valider again finds the sale recorded: it is finished, never sent twice", "Valider", true, 1, true],
    ["Valider again finds no sale: it is sent again with the same key", "Valider", false, 2, true],
    ["closing the sheet finds the sale recorded: it is finished with its tickets", "✕", true, 1, true],
    ["closing the sheet finds no sale: the sheet closes, the cart stays", "✕", false, 1, false],
  ])("a sale whose answer was lost: %s", async (_name, press, recorded, posts, confirmed) => {
    const base = route;
    route = lostOnce(
      "/orders",
      () => ok(ORDER),
      (method, path, arg) =>
        method === "get" && path.startsWith("/intents/")
          ? ok(recorded ? { state: "recorded", status: 201, answer: { data: ORDER } } : { state: "unseen" })
          : base(method, path, arg),
    );
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()).toMatchObject({ title: "Vente peut-être enregistrée" });
    expect(getCurrent()?.message).toContain("la vente a peut-être été enregistrée");
    act(() => dismissAlert());
    expect(screen.getByTestId("checkout-unanswered")).toBeTruthy();
    expect(printed.calls).toEqual([]);

    if (press === "Valider") await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    else await act(async () => fireEvent.click(screen.getByLabelText("Fermer la fenêtre")));
    await waitFor(() => expect(requests.some((r) => r.path.startsWith("/intents/"))).toBe(true));
    const [read] = requests.filter((r) => r.path.startsWith("/intents/"));
    const [first, ...others] = keyOf("/orders");
    expect(read.path).toBe(`/intents/${encodeURIComponent(first)}`);
    // The read by key comes before anything else is sent; a sale sent again keeps its key.
    const sale = requests.filter((r) => r.path === "/orders" || r === read).map((r) => r.method);
    expect(sale).toEqual(posts === 2 ? ["post", "get", "post"] : ["post", "get"]);
    expect(others).toEqual(posts === 2 ? [first] : []);
    await waitFor(() => expect(screen.queryByTestId("checkout")).toBeNull());
    if (confirmed) {
      expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
      expect(printed.calls).toEqual([{ reference: "CMD-0042", overrides: { printKitchen: true } }]);
      expect(screen.queryByTestId("cart-bar")).toBeNull();
    } else {
      expect(printed.calls).toEqual([]);
      expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    }
  });

  it("a manual gift whose answer was lost is asked again with the same key, then marks the order", async () => {
    const card = customerCard("k2", "KR-GIFT", 10, "Hery");
    const base = route;
    route = lostOnce(
      "/loyalty/cards/k2/rewards/validate",
      () => result(card),
      (method, path, arg) => {
        if (path === "/loyalty/cards/code/KR-GIFT") return result(card);
        if (method === "patch" && path === "/orders/ord1/notes") return ok({ ...ORDER, ...(arg as object) });
        if (method === "post" && path === "/loyalty/cards/k2/purchases") return result(card);
        return base(method, path, arg);
      },
    );
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    fireEvent.change(screen.getByLabelText("Carte fidélité"), { target: { value: "KR-GIFT" } });
    await act(async () => fireEvent.click(screen.getByText("Chercher")));
    fireEvent.click(within(await screen.findByTestId("loyalty-card-found")).getByText("Valider le cadeau"));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()?.message).toContain("le cadeau a peut-être été validé");
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
    await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Réessayer")));
    await waitFor(() => expect(screen.getByTestId("sale-confirm")).toBeTruthy());
    expectSentTwiceWithOneKey("/loyalty/cards/k2/rewards/validate", "sale-gift");
    expect(printedNotes).toEqual(["🎁 Cadeau fidélité offert"]);
  });

  // The checkout's other parts keep their props from key to key; the card code is the card field's own.
  it.each([
    {
      field: "Carte fidélité",
      typed: "kr",
      shown: "KR",
      notDrawn: ["CheckoutModal", "Sheet", "Choice", "Radio"],
    },
    {
      field: "Nom client (optionnel)",
      typed: "Ra",
      notDrawn: ["Choice", "Toggle", "Radio", "LoyaltyCardField"],
    },
    {
      field: "Commentaire (optionnel)",
      typed: "s",
      notDrawn: ["Choice", "Toggle", "Radio", "LoyaltyCardField"],
    },
    { field: "Reçu", typed: "5", notDrawn: ["Choice", "LoyaltyCardField"] },
  ])(
    "a key typed in the checkout's $field draws that field alone",
    async ({ field, typed, shown, notDrawn }) => {
      await renderTill();
      await tap("Fromage");
      await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
      const input = screen.getByLabelText(field) as HTMLInputElement;
      const drawn = drawnDuring(() => fireEvent.change(input, { target: { value: typed } }));
      expect(input.value).toBe(shown ?? typed);
      expect(drawn.get("TextInput")).toBe(1);
      expect(notDrawn.filter((name) => drawn.has(name))).toEqual([]);
    },
  );

  it("Enter in the card code field searches, as a scanner ends its code", async () => {
    const card = customerCard("k3", "KR-SCAN", 2, "Soa");
    const base = route;
    route = (method, path, arg) =>
      path === "/loyalty/cards/code/KR-SCAN" ? result(card) : base(method, path, arg);
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const field = screen.getByLabelText("Carte fidélité");
    fireEvent.change(field, { target: { value: "kr-scan" } });
    await act(async () => fireEvent.keyDown(field, { key: "Enter" }));
    const found = within(await screen.findByTestId("loyalty-card-found"));
    expect(found.getByText("Soa")).toBeTruthy();
    expect(orderPosts()).toEqual([]);
  });
});
