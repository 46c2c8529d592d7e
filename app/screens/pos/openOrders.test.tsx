/**
 * Adding to an open order from the till: the lines the append created, a routed order, the open
 * orders' load, and answers held back.
 */
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { formatMoney } from "@/models/cart";
import { heldReplies, ok, type Reply, refused } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { ServerTestRoot } from "../orders/testRoot";
import {
  cartBar,
  MENU,
  POSScreen,
  PosProvider,
  printed,
  printedItems,
  renderTill,
  server,
  stubPosServer,
  tap,
  till,
  unstubPosServer,
} from "./posTestKit";

beforeEach(stubPosServer);
afterEach(unstubPosServer);

describe("checkout", () => {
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
    server.route = (method, path) => {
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
    const posts = server.requests.filter((r) => r.method === "post" && r.path === "/orders/o7/items");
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
    server.route = (method, path) => {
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
    expect(server.requests.filter((r) => r.path === "/orders/gone")).toHaveLength(1);
    expect(handled).toHaveBeenCalledTimes(1);
  });

  it("a failed load of the open orders says so and offers to try again, never an empty list", async () => {
    let fails = true;
    const open = { id: "o7", reference: "CMD-0007", customerName: "Table 3", total: 3000, status: "PENDING" };
    server.route = (_method, path) => {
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
    /** Answers held back until the test releases them. */
    let held: ReturnType<typeof heldReplies>;
    const banner = () => screen.queryByTestId("append-banner")?.textContent ?? null;

    beforeEach(() => {
      held = heldReplies();
      server.route = (method, path) => {
        if (path === "/stores/s1/menu") return ok(MENU);
        if (path === "/tables/open-orders") return ok([openOrder("o7", "CMD-0007")]);
        if (method === "get" && path.startsWith("/orders/")) return held.hold(path);
        if (method === "post" && path === "/orders/o7/items") return held.hold(path);
        return ok(null);
      };
    });

    async function targetO7() {
      const view = render(till("o7"));
      await screen.findByText("Complète");
      await held.release("/orders/o7", ok(openOrder("o7", "CMD-0007")));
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
      await held.release("/orders/o7/items", ok(openOrder("o7", "CMD-0007")));
      act(() => dismissAlert());
      expect(cartBar().getByText("1× Fromage")).toBeTruthy();
      expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
      expect(banner()).toContain("CMD-0007");
      await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
      const sent = server.requests.filter((r) => r.path === "/orders/o7/items");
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
      await held.release("/orders/o7/items", reply);
      expect(getCurrent()).toMatchObject(alert);
      act(() => dismissAlert());
      expect(banner()).toBeNull();
      expect(screen.queryByTestId("cart-bar")).toBeNull();
      expect(screen.getByText("🧾 Commande")).toBeTruthy();
    });

    it("a routed order that fails to load leaves the till without the previous target", async () => {
      const view = await targetO7();
      view.rerender(till("o9"));
      await held.release("/orders/o9", refused("Commande introuvable", 404));
      await waitFor(() =>
        expect(getCurrent()?.message).toBe("Impossible de charger la commande sélectionnée"),
      );
      act(() => dismissAlert());
      expect(banner()).toBeNull();
    });

    it("a routed order arriving while a picked row loads wins, whichever answers first", async () => {
      const view = render(till());
      await screen.findByText("Complète");
      await tap("🧾 Commande");
      const picker = within(await screen.findByTestId("open-orders"));
      await act(async () =>
        fireEvent.click(await picker.findByText(/^CMD-0007 — Table 3/, { normalizer: (text) => text })),
      );
      view.rerender(till("o8"));
      expect(held.has("/orders/o8")).toBe(true);
      await held.release("/orders/o8", ok(openOrder("o8", "CMD-0008")));
      await held.release("/orders/o7", ok(openOrder("o7", "CMD-0007")));
      expect(banner()).toContain("CMD-0008");
    });
  });
});
