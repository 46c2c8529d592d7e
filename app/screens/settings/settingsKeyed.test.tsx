/**
 * The settings' stores and records over the session's keyed store: a store's creation keeps its
 * intent until its outcome is known, and an answer never overwrites what was typed since.
 */
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "@/services/api/api";
import { ok, type Reply, timedOut } from "@/test/apiRoutes";
import { SessionForTests } from "@/test/SessionForTests";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { StoreEditor } from "./StoreEditor";

vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    isAuthenticated: true,
    currentUser: { id: "u1", role: "ADMIN" },
    organization: { name: "Crêperie", features: {} },
    hasFeature: () => true,
  }),
}));

interface Sent {
  method: string;
  path: string;
  arg: unknown;
  key: string | undefined;
}
let sent: Sent[];
let auto: (method: string, path: string) => Reply;
const IVATO = { id: "new-1", name: "Ivato", isActive: true };
const DEFAULTS = (method: string, path: string): Reply => {
  if (method === "post" && path === "/stores") return ok(IVATO);
  if (method === "put") return ok(null);
  return ok(null);
};

beforeEach(() => {
  sent = [];
  auto = DEFAULTS;
  for (const method of ["get", "post", "put", "patch", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(((path: string, arg: unknown, config?: unknown) => {
      const headers = (method === "get" ? arg : config) as { headers?: Record<string, string> } | undefined;
      sent.push({ method, path, arg, key: headers?.headers?.["Idempotency-Key"] });
      return Promise.resolve(auto(method, path));
    }) as never);
  }
});
afterEach(() => {
  cleanup();
  while (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const writes = () => sent.filter((r) => r.method !== "get" && !r.path.startsWith("/intents/"));

describe("a store's creation keeps its intent until its outcome is known", () => {
  it.each([
    {
      name: "recorded: the press reads back, says so, sends nothing and edits that store from then on",
      outcome: ok({ state: "recorded", status: 200, answer: { data: IVATO } }),
      told: "Le magasin Ivato est créé.",
      sends: ["post /stores"],
    },
    {
      name: "unseen: the press sends the form as it now stands, with the same key",
      outcome: ok({ state: "unseen" }),
      told: null,
      sends: ["post /stores", "post /stores", "put /stores/new-1/hours"],
    },
  ])("$name", async ({ outcome, told, sends }) => {
    const onClose = vi.fn();
    render(
      <SessionForTests>
        <TestSafeArea>
          <StoreEditor store={null} onClose={onClose} />
        </TestSafeArea>
      </SessionForTests>,
    );
    fireEvent.change(screen.getByTestId("store-name"), { target: { value: "Ivato" } });
    auto = (method, path) => (method === "post" && path === "/stores" ? timedOut : DEFAULTS(method, path));
    fireEvent.click(screen.getByTestId("store-save"));
    await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
    act(() => dismissAlert());
    await waitFor(() => expect(screen.getByTestId("store-save").getAttribute("aria-busy")).toBe("false"));
    auto = (method, path) => (path.startsWith("/intents/") ? outcome : DEFAULTS(method, path));
    fireEvent.click(screen.getByTestId("store-save"));
    if (told) await waitFor(() => expect(getCurrent()?.message).toBe(told));
    else await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(writes().map((w) => `${w.method} ${w.path}`)).toEqual(sends);
    const keys = writes()
      .filter((w) => w.path === "/stores")
      .map((w) => w.key);
    expect(keys[0]).toBeTruthy();
    expect(new Set(keys).size).toBe(1);
    expect(sent.filter((r) => r.path.startsWith("/intents/")).map((r) => r.path)).toEqual([
      `/intents/${keys[0]}`,
    ]);
  });
});

describe("a closing day is added with its intent's key", () => {
  const ANALAKELY = { id: "s1", name: "Analakely", isActive: true };
  it.each([
    {
      name: "recorded by the lost press: read back, shown once, nothing sent again",
      outcome: ok({ state: "recorded", status: 200, answer: { data: null } }),
      posts: 1,
    },
    {
      name: "never received: sent again with the same key",
      outcome: ok({ state: "unseen" }),
      posts: 2,
    },
  ])("$name", async ({ outcome, posts }) => {
    const path = "/stores/s1/closed-dates";
    auto = (method, p) => {
      if (method === "get" && p === "/stores/s1") return ok({ ...ANALAKELY, closedDates: [] });
      return method === "post" && p === path ? timedOut : DEFAULTS(method, p);
    };
    render(
      <SessionForTests>
        <TestSafeArea>
          <StoreEditor store={ANALAKELY} onClose={vi.fn()} />
        </TestSafeArea>
      </SessionForTests>,
    );
    fireEvent.change(await screen.findByLabelText("Date (YYYY-MM-DD)"), { target: { value: "2026-12-25" } });
    fireEvent.change(screen.getByLabelText("Raison"), { target: { value: "Noël" } });
    const add = () => screen.getByRole("button", { name: "+ Ajouter ce jour fermé" });
    await waitFor(() => expect(add().getAttribute("aria-disabled")).not.toBe("true"));
    fireEvent.click(add());
    await waitFor(() =>
      expect(getCurrent()?.message).toBe(
        "Ajout du jour fermé 2026-12-25 : La connexion a été perdue : l'action a peut-être été enregistrée. Vous pouvez appuyer de nouveau sans risque.",
      ),
    );
    act(() => dismissAlert());
    auto = (method, p) => {
      if (p.startsWith("/intents/")) return outcome;
      if (method === "get" && p === "/stores/s1") return ok({ ...ANALAKELY, closedDates: [] });
      return DEFAULTS(method, p);
    };
    await waitFor(() => expect(add().getAttribute("aria-busy")).not.toBe("true"));
    fireEvent.click(add());
    await waitFor(() => expect(screen.getAllByText("2026-12-25")).toHaveLength(1));
    const keys = writes()
      .filter((w) => w.path === path)
      .map((w) => w.key);
    expect(keys).toHaveLength(posts);
    expect(keys[0]).toBeTruthy();
    expect(new Set(keys).size).toBe(1);
  });
});
