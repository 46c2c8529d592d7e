import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOST_UNSURE_TEXT } from "@/hooks/useAction";
import { api } from "@/services/api/api";
import { offline, ok, type Reply, refused, routeApi } from "@/test/apiRoutes";
import { holdApi, replying } from "@/test/heldApi";
import { renderInSession as render } from "@/test/SessionForTests";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { StoreEditor } from "./StoreEditor";
import { StoresSection } from "./StoresSection";
import { StoreUsersScreen } from "./StoreUsersScreen";

let requests: { method: string; path: string; arg: unknown }[];
let hoursReply: Reply;
let detailReply: Reply;
beforeEach(() => {
  hoursReply = ok(null);
  detailReply = ok({ id: "s1", name: "Port", isActive: true, businessHours: [], closedDates: [] });
  requests = routeApi((method, path) => {
    if (method === "post" && path === "/stores") return ok({ id: "new-1", name: "Ivato", isActive: true });
    if (method === "put") return hoursReply;
    if (method === "get") return detailReply;
    return ok({ id: "new-1", name: "Ivato", isActive: true });
  }).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const show = (store: Parameters<typeof StoreEditor>[0]["store"], onClose = vi.fn()) => {
  render(
    <TestSafeArea>
      <StoreEditor store={store} onClose={onClose} />
    </TestSafeArea>,
  );
  return onClose;
};
const writes = () => requests.filter((r) => r.method !== "get").map((r) => `${r.method} ${r.path}`);

describe("store editor", () => {
  it("a retry after the hours of a new store failed updates that store instead of creating another", async () => {
    hoursReply = offline;
    const onClose = show(null);
    fireEvent.change(screen.getByTestId("store-name"), { target: { value: "Ivato" } });
    fireEvent.click(screen.getByTestId("store-save"));
    // The hours' answer never came: it is told as a lost answer, never as a refusal.
    await waitFor(() =>
      expect(getCurrent()?.message).toBe(`Enregistrement du magasin Ivato : ${LOST_UNSURE_TEXT}`),
    );
    act(() => dismissAlert());
    hoursReply = ok(null);
    // The button takes presses again once the failed save has wound up.
    await waitFor(() => expect(screen.getByTestId("store-save").getAttribute("aria-busy")).toBe("false"));
    fireEvent.click(screen.getByTestId("store-save"));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(writes()).toEqual([
      "post /stores",
      "put /stores/new-1/hours",
      "patch /stores/new-1",
      "put /stores/new-1/hours",
    ]);
    const hours = requests.filter((r) => r.method === "put").at(-1)?.arg as { hours: unknown[] };
    expect(hours.hours).toHaveLength(7);
  });

  it("a new store's editor opened again after its hours were lost shows what was typed and edits the store made", async () => {
    hoursReply = offline;
    const editor = (onClose = vi.fn()) => (
      <TestSafeArea>
        <StoreEditor store={null} onClose={onClose} />
      </TestSafeArea>
    );
    const view = render(editor());
    fireEvent.change(screen.getByTestId("store-name"), { target: { value: "Ivato" } });
    fireEvent.click(screen.getByTestId("store-save"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Connexion perdue"));
    act(() => dismissAlert());
    await waitFor(() => expect(screen.getByTestId("store-save").getAttribute("aria-busy")).toBe("false"));

    // Left (the settings closed) and opened again: the store typed, already made, is edited.
    view.rerender(<TestSafeArea>{null}</TestSafeArea>);
    const onClose = vi.fn();
    view.rerender(editor(onClose));
    expect((screen.getByTestId("store-name") as HTMLInputElement).value).toBe("Ivato");
    hoursReply = ok(null);
    fireEvent.click(screen.getByTestId("store-save"));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(writes()).toEqual([
      "post /stores",
      "put /stores/new-1/hours",
      "patch /stores/new-1",
      "put /stores/new-1/hours",
    ]);
    // Saved: the next new store starts empty.
    view.rerender(<TestSafeArea>{null}</TestSafeArea>);
    view.rerender(editor());
    expect((screen.getByTestId("store-name") as HTMLInputElement).value).toBe("");
  });

  it("after a failed detail only the texts are saved, and it says so", async () => {
    detailReply = refused("Magasin introuvable", 404);
    const onClose = show({ id: "s/1", name: "Port", isActive: true });
    await screen.findByText("Les horaires n'ont pas pu être chargés : ils ne seront pas modifiés.");
    fireEvent.click(screen.getByTestId("store-save"));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(writes()).toEqual(["patch /stores/s%2F1"]);
    expect(getCurrent()?.title).toBe("Enregistré en partie");
  });

  it("an existing store shows and saves exactly the hour rows it holds", async () => {
    const rows = [
      { dayOfWeek: 1, isOpen: true, openTime: "09:00", closeTime: "18:00" },
      { dayOfWeek: 3, isOpen: false, openTime: "09:00", closeTime: "18:00" },
      { dayOfWeek: 5, isOpen: true, openTime: "10:00", closeTime: "02:00" },
    ];
    detailReply = ok({ id: "s1", name: "Port", isActive: true, businessHours: rows, closedDates: [] });
    const onClose = show({ id: "s1", name: "Port", isActive: true });
    await screen.findByTestId("hours-5");
    expect(screen.queryByTestId("hours-0")).toBeNull();
    fireEvent.click(screen.getByTestId("store-save"));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(requests.find((r) => r.method === "put")?.arg).toEqual({ hours: rows });
  });

  it("a closed date of the wrong form is refused before any request", async () => {
    show({ id: "s1", name: "Port", isActive: true });
    await screen.findByTestId("hours-0");
    fireEvent.change(screen.getByLabelText("Date (YYYY-MM-DD)"), { target: { value: "2025-1-05" } });
    fireEvent.click(screen.getByText("+ Ajouter ce jour fermé"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Format invalide"));
    expect(writes()).toEqual([]);
  });
});

describe("store editor: its closing days", () => {
  let held: ReturnType<typeof holdApi>;
  let intent: unknown;
  beforeEach(() => {
    intent = undefined;
    held = holdApi((_method, path) => {
      if (path === "/stores/s1")
        return {
          id: "s1",
          name: "Port",
          isActive: true,
          businessHours: [],
          closedDates: [{ date: "2026-05-01", reason: "" }],
        };
      if (path.startsWith("/intents/")) return intent;
      return undefined;
    });
  });
  const sentTo = (method: string, prefix: string) =>
    held.filter((r) => r.method === method && r.path.startsWith(prefix));

  it("a day whose answer was lost, pressed again, is read back by its key, held once and told", async () => {
    show({ id: "s1", name: "Port", isActive: true });
    await screen.findByTestId("hours-0");
    fireEvent.change(screen.getByLabelText("Date (YYYY-MM-DD)"), { target: { value: "2026-12-25" } });
    fireEvent.change(screen.getByLabelText("Raison"), { target: { value: "Noël" } });
    fireEvent.click(screen.getByText("+ Ajouter ce jour fermé"));
    await waitFor(() => expect(sentTo("post", "/stores/s1/closed-dates")).toHaveLength(1));
    const [first] = sentTo("post", "/stores/s1/closed-dates");
    expect(first?.key).toMatch(/.+/u);
    await act(async () => first?.lose());
    await waitFor(() => expect(getCurrent()?.title).toBe("Connexion perdue"));
    act(() => dismissAlert());

    intent = { state: "recorded", status: 200, answer: { data: { date: "2026-12-25", reason: "Noël" } } };
    fireEvent.click(screen.getByText("+ Ajouter ce jour fermé"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Le 2026-12-25 est ajouté aux jours fermés."));
    expect(sentTo("get", "/intents/").map((r) => r.path)).toEqual([`/intents/${first?.key}`]);
    expect(sentTo("post", "/stores/s1/closed-dates")).toHaveLength(1);
    expect(screen.getByText("Noël")).toBeTruthy();
    expect((screen.getByLabelText("Date (YYYY-MM-DD)") as HTMLInputElement).value).toBe("");
  });

  it("the day typed is kept through a close and reopen while it is sent; once added, what was typed since stays", async () => {
    const editor = (
      <TestSafeArea>
        <StoreEditor store={{ id: "s1", name: "Port", isActive: true }} onClose={vi.fn()} />
      </TestSafeArea>
    );
    const view = render(editor);
    await screen.findByTestId("hours-0");
    fireEvent.change(screen.getByLabelText("Date (YYYY-MM-DD)"), { target: { value: "2026-12-25" } });
    fireEvent.change(screen.getByLabelText("Raison"), { target: { value: "Noël" } });
    fireEvent.click(screen.getByText("+ Ajouter ce jour fermé"));
    await waitFor(() => expect(sentTo("post", "/stores/s1/closed-dates")).toHaveLength(1));

    view.rerender(<div />);
    view.rerender(editor);
    await screen.findByTestId("hours-0");
    const field = (label: string) => (screen.getByLabelText(label) as HTMLInputElement).value;
    expect([field("Date (YYYY-MM-DD)"), field("Raison")]).toEqual(["2026-12-25", "Noël"]);
    const add = screen.getByText("+ Ajouter ce jour fermé").closest("[aria-busy]");
    expect(add?.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(screen.getByText("+ Ajouter ce jour fermé"));
    fireEvent.change(screen.getByLabelText("Raison"), { target: { value: "Noël, fermé" } });

    await act(async () =>
      sentTo("post", "/stores/s1/closed-dates")[0]?.resolve({ date: "2026-12-25", reason: "Noël" }),
    );
    await waitFor(() => expect(field("Date (YYYY-MM-DD)")).toBe(""));
    expect(field("Raison")).toBe("Noël, fermé");
    expect(sentTo("post", "/stores/s1/closed-dates")).toHaveLength(1);
  });

  it("a refused removal is told, naming its day, and keeps the row; a press meanwhile sends nothing", async () => {
    show({ id: "s1", name: "Port", isActive: true });
    fireEvent.click(await screen.findByLabelText("Retirer le 2026-05-01"));
    act(() => dismissAlert(getCurrent()?.buttons?.find((b) => b.text === "Supprimer")));
    await waitFor(() => expect(sentTo("delete", "/stores/s1/closed-dates")).toHaveLength(1));
    const remove = screen.getByLabelText("Retirer le 2026-05-01");
    expect(remove.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(remove);
    expect(getCurrent()).toBeNull();

    await act(async () => sentTo("delete", "/stores/s1/closed-dates")[0]?.fail("Accès refusé", 403));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Accès refusé" });
    expect(screen.getByText("2026-05-01")).toBeTruthy();
    expect(sentTo("delete", "/stores/s1/closed-dates").map((r) => r.path)).toEqual([
      "/stores/s1/closed-dates/2026-05-01",
    ]);
  });
});

/** A reply held back until the test lets it go. */
function heldBack() {
  let release: (reply: Reply) => void = () => {};
  const promise = new Promise<Reply>((resolve) => {
    release = resolve;
  });
  return { promise, release: (reply: Reply) => release(reply) };
}

describe("store lists while they reload", () => {
  it("the store list shows its spinner, not the stores it held, while it is read again", async () => {
    routeApi(() => ok([{ id: "s1", name: "Port", isActive: true }]));
    const view = (key: number) => (
      <StoresSection reloadKey={key} activeStoreId={null} onEdit={vi.fn()} onAccess={vi.fn()} />
    );
    const { rerender } = render(view(1));
    await screen.findByTestId("store-card-Port");
    const list = heldBack();
    vi.spyOn(api, "get").mockImplementation((() => list.promise) as never);
    rerender(view(2));
    expect(screen.getByRole("progressbar")).toBeTruthy();
    expect(screen.queryByTestId("store-card-Port")).toBeNull();
    await act(async () => list.release(ok([{ id: "s1", name: "Port", isActive: true }])));
    expect(screen.getByTestId("store-card-Port")).toBeTruthy();
  });

  it("a revoked access cannot be revoked twice while the removal and the reload run", async () => {
    const rivo = { id: "u1", fullName: "Rivo", email: "rivo@port.test", role: "STAFF" };
    let rows = [{ userId: "u1", user: rivo }];
    const removal = heldBack();
    const sent = routeApi((_method, path) => {
      if (path === "/users") return { ok: true, status: 200, data: { result: [rivo] }, problem: null };
      return ok(rows);
    }).requests;
    vi.spyOn(api, "delete").mockImplementation(((path: string) => {
      sent.push({ method: "delete", path, arg: undefined });
      return removal.promise;
    }) as never);
    render(
      <TestSafeArea>
        <StoreUsersScreen storeId="s1" storeName="Port" />
      </TestSafeArea>,
    );
    fireEvent.click(await screen.findByText("Retirer"));
    act(() => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Retirer")));
    expect(screen.getByRole("progressbar")).toBeTruthy();
    expect(screen.queryByText("Retirer")).toBeNull();
    rows = [];
    await act(async () => removal.release(ok(null)));
    await screen.findByText("Aucun accès configuré.");
    expect(sent.filter((r) => r.method === "delete").map((r) => r.path)).toEqual(["/stores/s1/users/u1"]);
    expect(sent.filter((r) => r.path === "/stores/s1/users" && r.method === "get")).toHaveLength(2);
  });
});

describe("store list: a removal on its way", () => {
  it("is busy by its store, and its lost answer reads the stores again", async () => {
    let stores = [
      { id: "s1", name: "Port", isActive: true },
      { id: "s2", name: "Ivato", isActive: true },
    ];
    const held = holdApi((method) => (method === "get" ? stores : undefined));
    render(<StoresSection reloadKey={1} activeStoreId="s1" onEdit={vi.fn()} onAccess={vi.fn()} />);
    fireEvent.click(await screen.findByRole("button", { name: "Supprimer Ivato" }));
    act(() => dismissAlert(getCurrent()?.buttons?.find((b) => b.text === "Supprimer")));
    await waitFor(() => expect(held.filter((r) => r.method === "delete")).toHaveLength(1));
    const remove = screen.getByRole("button", { name: "Supprimer Ivato" });
    expect(remove.getAttribute("aria-busy")).toBe("true");
    expect(screen.getByRole("button", { name: "Supprimer Port" }).getAttribute("aria-busy")).toBe("false");

    stores = [stores[0]];
    await act(async () => held.find((r) => r.method === "delete")?.lose());
    await waitFor(() =>
      expect(getCurrent()?.message).toBe(`Suppression du magasin Ivato : ${LOST_UNSURE_TEXT}`),
    );
    await waitFor(() => expect(screen.queryByTestId("store-card-Ivato")).toBeNull());
    expect(held.filter((r) => r.method === "delete").map((r) => r.path)).toEqual(["/stores/s2"]);
  });
});

describe("store access: an adding on its way", () => {
  const rivo = { id: "u1", fullName: "Rivo", email: "rivo@port.test", role: "STAFF" };
  let rows: unknown[];
  let held: ReturnType<typeof holdApi>;
  beforeEach(() => {
    rows = [];
    held = holdApi((method, path) => {
      // The accounts answer under `result`.
      if (path === "/users")
        return replying({ ok: true, status: 200, data: { result: [rivo] }, problem: null });
      if (method === "get") return rows;
      return undefined;
    });
  });
  const view = (shown: boolean) => (
    <TestSafeArea>{shown ? <StoreUsersScreen storeId="s1" storeName="Port" /> : null}</TestSafeArea>
  );
  const posts = () => held.filter((r) => r.method === "post").map((r) => [r.path, r.arg]);
  async function addRivo() {
    fireEvent.click(await screen.findByTestId("store-users-add"));
    fireEvent.click(await screen.findByText("Rivo"));
    fireEvent.click(screen.getByTestId("store-users-confirm"));
    await waitFor(() => expect(posts()).toHaveLength(1));
  }
  /** The box shows Rivo chosen, its button busy; pressed, it sends nothing more. */
  function expectRivoBeingAdded() {
    expect(screen.getByLabelText("Retirer le choix")).toBeTruthy();
    expect(screen.getByText("rivo@port.test")).toBeTruthy();
    const confirm = screen.getByTestId("store-users-confirm");
    expect(confirm.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(confirm);
  }

  it("the view left and come back to shows, in the box, whom the adding adds", async () => {
    const { rerender } = render(view(true));
    await addRivo();
    rerender(view(false));
    rerender(view(true));
    fireEvent.click(await screen.findByTestId("store-users-add"));
    expectRivoBeingAdded();
    await act(async () => held.find((r) => r.method === "post")?.resolve({ userId: "u1" }));
    expect(posts()).toEqual([["/stores/s1/users", { userId: "u1" }]]);
  });

  it("the box closed and opened again shows the adding; its lost answer reads the rows again", async () => {
    render(view(true));
    await addRivo();
    fireEvent.click(screen.getByText("Annuler"));
    fireEvent.click(screen.getByTestId("store-users-add"));
    expectRivoBeingAdded();

    rows = [{ userId: "u1", user: rivo }];
    await act(async () => held.find((r) => r.method === "post")?.lose());
    await waitFor(() => expect(getCurrent()?.message).toBe(`Ajout de l'accès de Rivo : ${LOST_UNSURE_TEXT}`));
    expect(await screen.findByLabelText("Retirer l'accès de Rivo")).toBeTruthy();
    expect(posts()).toEqual([["/stores/s1/users", { userId: "u1" }]]);
  });
});
