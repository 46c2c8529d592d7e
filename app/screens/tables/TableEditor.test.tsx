import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Table } from "@/models/tables";
import { SessionQueries } from "@/queries/core";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import { api } from "@/services/api/api";
import { ok, type Reply, refused, routeApi } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { TableEditor } from "./TableEditor";
import { newEditCopy, planTableSave, withAddedTier } from "./tableEditorRules";

const T1: Table = {
  id: "t/1",
  name: "Table 1",
  tiers: [
    { hours: 1, totalPrice: 10000 },
    { hours: 2, totalPrice: 18000 },
  ],
  sessions: [{ id: "s1", status: "RUNNING", startedAt: "2026-12-16T10:00:00.000Z" }],
};
const BARE: Table = { id: "t2", name: "Billard 2", tiers: [], sessions: [] };

let lists: Record<string, Table[]>;
let writeReply: Reply;
let requests: { method: string; path: string; arg: unknown }[];
beforeEach(() => {
  lists = { s1: [T1, BARE], s2: [{ id: "t9", name: "Table 9", tiers: [{ hours: 1, totalPrice: 5000 }] }] };
  writeReply = ok(null);
  requests = routeApi((method, _path, arg) =>
    method === "get" ? ok(lists[(arg as { storeId: string }).storeId] ?? []) : writeReply,
  ).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const writes = () => requests.filter((r) => r.method !== "get");
const type = (testID: string, value: string) =>
  fireEvent.change(screen.getByTestId(testID), { target: { value } });
const press = (testID: string) => fireEvent.click(screen.getByTestId(testID));
/** The editor of a store's tables, inside the session's store (`reloadKey` asks it to read again). */
const editor = (storeId = "s1", reloadKey?: number) => (
  <SessionQueries session="test">
    <TableEditor storeId={storeId} reloadKey={reloadKey} />
  </SessionQueries>
);
const sent = () => writes().at(-1)?.arg as { id?: string; storeId: string; name: string; tiers: unknown[] };

describe("table editor: what a save sends", () => {
  it("lists the tables; a new table saved at once sends one tier of 1 hour at 0 Ar, closes and reloads", async () => {
    render(editor());
    const ar = (n: number) => `${new Intl.NumberFormat("fr-MG").format(n)} Ar`;
    await screen.findByText(`1h: ${ar(10000)}  ·  2h: ${ar(18000)}`, { normalizer: (text) => text });
    expect(screen.getAllByText("● Session en cours")).toHaveLength(1);
    press("table-new");
    type("table-name", "  Table 3 ");
    press("table-save");
    await waitFor(() => expect(screen.queryByTestId("table-edit-box")).toBeNull());
    expect(writes()).toEqual([
      {
        method: "post",
        path: "/tables",
        arg: { id: undefined, storeId: "s1", name: "Table 3", tiers: [{ hours: 1, totalPrice: 0 }] },
      },
    ]);
    await waitFor(() => expect(requests.filter((r) => r.method === "get")).toHaveLength(2));
  });

  it("sorts the tiers by hours (equal hours kept in order), reads typed numbers and keeps the back-end's members", async () => {
    lists.s1 = [{ ...T1, tiers: [{ hours: 1, totalPrice: 10000, label: "base" } as never] }];
    render(editor());
    await screen.findByTestId("table-edit-Table 1");
    press("table-edit-Table 1");
    press("tier-add");
    press("tier-add");
    press("tier-add");
    type("tier-hours-1", "3");
    type("tier-price-1", "25\u202f000");
    type("tier-hours-2", " 2 ");
    type("tier-price-2", "18 000");
    type("tier-hours-3", "2");
    type("tier-price-3", "17000,");
    press("table-save");
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(sent()).toEqual({
      id: "t/1",
      storeId: "s1",
      name: "Table 1",
      tiers: [
        { hours: 1, totalPrice: 10000, label: "base" },
        { hours: 2, totalPrice: 18000 },
        { hours: 2, totalPrice: 17000 },
        { hours: 3, totalPrice: 25000 },
      ],
    });
  });

  it("an existing table without tiers opens with 1 hour at 0 Ar; a cleared hours field is a 0-hour tier, accepted", async () => {
    render(editor());
    await screen.findByTestId("table-edit-Billard 2");
    press("table-edit-Billard 2");
    expect((screen.getByTestId("tier-hours-0") as HTMLInputElement).value).toBe("1");
    expect((screen.getByTestId("tier-price-0") as HTMLInputElement).value).toBe("0");
    press("tier-add");
    type("tier-hours-1", "");
    expect((screen.getByTestId("tier-hours-1") as HTMLInputElement).value).toBe("0");
    press("table-save");
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(sent().tiers).toEqual([
      { hours: 0, totalPrice: 0 },
      { hours: 1, totalPrice: 0 },
    ]);
  });

  it.each([
    {
      case: "a name of spaces",
      name: "   ",
      hours: "1",
      price: "0",
      message: "Le nom de la table est requis",
    },
    {
      case: "no 1-hour tier",
      name: "T",
      hours: "2",
      price: "0",
      message: "Un palier pour 1h est requis (sert de base au prorata sous 1h)",
    },
  ])("$case is refused before anything is sent", async ({ name, hours, price, message }) => {
    render(editor());
    await screen.findByText("Table 1");
    press("table-new");
    type("table-name", name);
    type("tier-hours-0", hours);
    type("tier-price-0", price);
    press("table-save");
    await waitFor(() => expect(getCurrent()).toMatchObject({ title: "Validation", message }));
    expect(writes()).toEqual([]);
    expect(screen.getByTestId("table-edit-box")).toBeTruthy();
  });

  it.each([
    ["15 000", "15000"],
    ["15.000", "15000"],
    ["15,000", "15000"],
    ["15\u202f000 Ar", "15000"],
    ["-5", "5"],
    ["1,5", "15"],
    ["dix", "0"],
    ["", "0"],
  ])("a price typed %j shows and sends %s", async (typed, shown) => {
    render(editor());
    await screen.findByText("Table 1");
    press("table-new");
    type("table-name", "T");
    type("tier-price-0", typed);
    expect((screen.getByTestId("tier-price-0") as HTMLInputElement).value).toBe(shown);
    press("table-save");
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(sent().tiers).toEqual([{ hours: 1, totalPrice: Number(shown) }]);
  });

  it("removing the only tier is allowed, then refused at save; + Palier follows the last tier", () => {
    let copy = newEditCopy();
    copy = {
      ...copy,
      name: "T",
      tiers: [
        { hours: "1", price: "0" },
        { hours: "5", price: "0" },
        { hours: "3", price: "0" },
      ],
    };
    expect(withAddedTier(copy).tiers.at(-1)).toEqual({ hours: "4", price: "0" });
    expect(withAddedTier({ ...copy, tiers: [] }).tiers).toEqual([{ hours: "1", price: "0" }]);
    expect(planTableSave({ ...copy, tiers: [] }, "s1")).toMatchObject({ kind: "refused" });
  });

  it.each([
    ["a price over the ceiling", { hours: "2", price: "1000000001" }, "Palier 2 : 1 000 000 000 Ar au plus"],
    [
      "22 digits of price",
      { hours: "2", price: "1234567890123456789012" },
      "Palier 2 : 1 000 000 000 Ar au plus",
    ],
    ["more than a day", { hours: "25", price: "0" }, "Palier 2 : 24 heures au plus"],
  ])("refuses %s naming the tier, and sends nothing", (_case, tier, message) => {
    const copy = { name: "T", tiers: [{ hours: "1", price: "0" }, tier] };
    const plan = planTableSave(copy, "s1");
    expect(plan.kind).toBe("refused");
    expect(plan.kind === "refused" ? plan.message.replace(/\s/gu, " ") : "").toBe(message);
  });
});

describe("table editor: requests and the store", () => {
  it("a save ignores presses while it runs, and a failure keeps the editor open with the back-end's text", async () => {
    let answer: (reply: Reply) => void = () => {};
    vi.spyOn(api, "post").mockImplementation((() => new Promise<Reply>((r) => (answer = r))) as never);
    render(editor());
    await screen.findByText("Table 1");
    press("table-new");
    type("table-name", "Table 3");
    press("table-save");
    await waitFor(() => expect(screen.getByTestId("table-save").getAttribute("aria-disabled")).toBe("true"));
    press("table-save");
    expect(api.post).toHaveBeenCalledTimes(1);
    await act(async () => answer(refused("Palier invalide", 400)));
    await waitFor(() => expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Palier invalide" }));
    expect((screen.getByTestId("table-name") as HTMLInputElement).value).toBe("Table 3");
    expect(screen.getByTestId("table-save").getAttribute("aria-disabled")).not.toBe("true");
  });

  it("a save read back as recorded after its lost answer names its table and leaves another table's copy open", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    writeReply = { ok: false, problem: "TIMEOUT_ERROR" } as Reply;
    const intents = routeApi((method, path, arg) => {
      if (method === "get" && path.startsWith("/intents/"))
        return ok({ state: "recorded", status: 200, answer: { data: T1 } });
      return method === "get" ? ok(lists[(arg as { storeId: string }).storeId] ?? []) : writeReply;
    }).requests;
    render(editor());
    fireEvent.click(await screen.findByTestId("table-edit-Table 1"));
    press("table-save");
    await waitFor(() => expect(getCurrent()?.title).toBe("Connexion perdue"));
    act(() => dismissAlert());
    fireEvent.click(screen.getByTestId("table-edit-Billard 2"));
    expect((screen.getByTestId("table-name") as HTMLInputElement).value).toBe("Billard 2");

    await act(async () => {
      await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
    });
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Table enregistrée",
        message: "La table Table 1 est enregistrée.",
      }),
    );
    expect((screen.getByTestId("table-name") as HTMLInputElement).value).toBe("Billard 2");
    expect(intents.filter((r) => r.method !== "get")).toHaveLength(1);
    vi.useRealTimers();
  });

  it("a change of store closes the edit copy and never shows the previous store's tables", async () => {
    const view = render(editor());
    await screen.findByTestId("table-edit-Table 1");
    press("table-edit-Table 1");
    type("table-name", "Renommée");
    let late: (reply: Reply) => void = () => {};
    vi.spyOn(api, "get").mockImplementationOnce((() => new Promise<Reply>((r) => (late = r))) as never);
    view.rerender(editor("s2"));
    expect(screen.queryByTestId("table-edit-box")).toBeNull();
    expect(screen.queryByText("Table 1")).toBeNull();
    await act(async () => late(ok(lists.s2)));
    await screen.findByText("Table 9");
    expect(writes()).toEqual([]);
  });

  it("deactivates after confirmation and lists again; a refusal shows the back-end's text", async () => {
    render(editor());
    await screen.findByTestId("table-deactivate-Billard 2");
    press("table-deactivate-Billard 2");
    expect(getCurrent()).toMatchObject({
      title: "Désactiver la table",
      message: 'Confirmer la désactivation de "Billard 2" ?',
    });
    lists.s1 = [T1];
    act(() => dismissAlert(getCurrent()?.buttons[1]));
    await waitFor(() => expect(screen.queryByText("Billard 2")).toBeNull());
    expect(writes()).toEqual([{ method: "delete", path: "/tables/t2", arg: undefined }]);

    writeReply = refused("Une session est en cours sur cette table — arrêtez-la d'abord.");
    press("table-deactivate-Table 1");
    act(() => dismissAlert(getCurrent()?.buttons[1]));
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Erreur",
        message: "Une session est en cours sur cette table — arrêtez-la d'abord.",
      }),
    );
    expect(writes().at(-1)?.path).toBe("/tables/t%2F1");
  });

  it("a failed load shows its failure with Réessayer, keeps the list shown and the edit copy open", async () => {
    let failing = true;
    routeApi((method, _path, arg) =>
      method !== "get"
        ? writeReply
        : failing
          ? refused("Base indisponible", 500)
          : ok(lists[(arg as { storeId: string }).storeId] ?? []),
    );
    const view = render(editor());
    expect(await screen.findByText(/Base indisponible/)).toBeTruthy();
    failing = false;
    fireEvent.click(screen.getByText("Réessayer"));
    await screen.findByTestId("table-edit-Table 1");
    expect(screen.queryByText(/Base indisponible/)).toBeNull();

    press("table-edit-Table 1");
    type("table-name", "Table 1 bis");
    failing = true;
    view.rerender(editor("s1", 1));
    expect(await screen.findByText(/Base indisponible/)).toBeTruthy();
    expect(screen.getByTestId("table-edit-Table 1")).toBeTruthy();
    expect((screen.getByTestId("table-name") as HTMLInputElement).value).toBe("Table 1 bis");
  });
});
