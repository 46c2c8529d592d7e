import { act, render, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { User, UserRole } from "@/models/auth";
import { withTestBackend } from "@/services/api/testing/appBackend";
import type { RecordedRequest, Reply } from "@/services/api/testing/httpServer";
import { brandName } from "@/utils/brand";
import { type AuthContextValue, AuthProvider, TokenSync, useAuth } from "./AuthContext";
import { type PymContextValue, PymProvider, usePym } from "./PymContext";
import { storeSignIn } from "./session";

let auth: AuthContextValue;
let pym: PymContextValue;

function Probe() {
  auth = useAuth();
  pym = usePym();
  return null;
}

function renderProviders() {
  render(
    <AuthProvider>
      <TokenSync />
      <PymProvider>
        <Probe />
      </PymProvider>
    </AuthProvider>,
  );
}

function user(id: string, role: UserRole): User {
  return { id, fullName: id, email: `${id}@test.mg`, role, isActive: true };
}

/** Each signed-in user's data carries its name; `slow` paths answer late for that user. */
let slow: { token: string; paths: string[]; delayMs: number }[] = [];
let failing: Record<string, Reply> = {};

function answer(request: RecordedRequest): Reply {
  const token = request.headers.authorization?.replace("Bearer ", "") ?? "";
  const who = token.replace(/^t/, "");
  const delay = slow.find((s) => s.token === token && s.paths.includes(request.path))?.delayMs ?? 0;
  const reply = (json: unknown): Reply => failing[request.path] ?? { json, delayMs: delay };
  switch (request.path) {
    case "/health":
      return { json: { status: "ok", timestamp: "2026-12-16T05:00:00.000Z" }, delayMs: delay };
    case "/public/menu":
      return reply({ result: [{ id: "public", name: "Public", items: [] }] });
    case "/menu":
      return reply({ result: [{ id: `menu-${who}`, name: who, items: [] }] });
    case "/config":
      return reply({ result: { restaurantName: `Resto ${who}` } });
    case "/modifiers":
      return reply({ result: [{ id: `grp-${who}`, name: "G", options: [] }] });
    case "/loyalty/customers":
      return reply({ result: [{ id: `cus-${who}`, fullName: "C", phoneNumber: "+261" }] });
    case "/users":
      return reply({ result: [user(who, "ADMIN")] });
    case "/loyalty/history":
      return reply({ result: { logs: [] } });
    case "/loyalty/stats":
      return reply({ result: { customers: 1, cards: 1, purchases: 1, rewards: 0, auditEvents: 0 } });
    default:
      return { status: 404, json: {} };
  }
}

function signIn(id: string, role: UserRole, features?: Record<string, boolean>) {
  act(() =>
    storeSignIn({
      accessToken: `t${id}`,
      refreshToken: `r${id}`,
      user: user(id, role),
      organization: { name: `Org ${id}`, ...(features ? { features } : {}) },
    }),
  );
}

function privatePaths(): string[] {
  return testBackend.server.requests.filter((r) => r.headers.authorization).map((r) => r.path);
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const testBackend = withTestBackend(answer, () => {
  slow = [];
  failing = {};
});

describe("overtaken loads", () => {
  it("never shows a previous user's data after logout and a new sign-in", async () => {
    slow = [{ token: "tA", paths: ["/menu", "/config", "/users"], delayMs: 150 }];
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));

    signIn("A", "ADMIN");
    await waitFor(() => expect(privatePaths()).toContain("/menu"));
    await act(() => auth.logout());
    expect(pym.config).toBeNull();
    signIn("B", "ADMIN");
    await waitFor(() => expect(pym.config?.restaurantName).toBe("Resto B"));
    await act(() => sleep(250));

    expect(pym.config?.restaurantName).toBe("Resto B");
    expect(pym.menu.map((c) => c.id)).toEqual(["menu-B"]);
    expect(pym.users.map((u) => u.id)).toEqual(["B"]);
    expect(pym.statusMessage).toBe("Private dashboard loaded for ADMIN.");
    expect(brandName()).toBe("Resto B");
  });

  it("drops a load that a logout overtook, keeping the private data cleared", async () => {
    slow = [{ token: "tA", paths: ["/menu", "/config"], delayMs: 150 }];
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    signIn("A", "STAFF");
    await waitFor(() => expect(privatePaths()).toContain("/menu"));
    await act(() => auth.logout());
    await act(() => sleep(250));
    expect(pym.config).toBeNull();
    expect(pym.customers).toEqual([]);
    expect(pym.menu.map((c) => c.id)).not.toContain("menu-A");
  });

  it("never lets a public menu that answers late replace the organisation's menu", async () => {
    slow = [{ token: "", paths: ["/public/menu"], delayMs: 150 }];
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    signIn("A", "STAFF");
    await waitFor(() => expect(pym.config?.restaurantName).toBe("Resto A"));
    await act(() => sleep(250));
    expect(pym.menu.map((c) => c.id)).toEqual(["menu-A"]);
  });
});

describe("private load", () => {
  it.each([
    ["an operator sends no private request", "SUPER_ADMIN", undefined, []],
    [
      "a cashier without loyalty asks no loyalty figures",
      "STAFF",
      { loyalty: false },
      ["/config", "/menu", "/modifiers"],
    ],
    [
      "an administrator with loyalty asks everything",
      "ADMIN",
      undefined,
      [
        "/config",
        "/loyalty/customers",
        "/loyalty/history",
        "/loyalty/stats",
        "/menu",
        "/modifiers",
        "/users",
      ],
    ],
  ] as const)("%s", async (_case, role, features, expected) => {
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    signIn("A", role, features);
    // The requests are awaited rather than timed, so a busy machine does not fail the case.
    if (expected.length > 0)
      await waitFor(() => expect([...new Set(privatePaths())].sort()).toEqual(expected));
    await act(() => sleep(120));
    expect([...new Set(privatePaths())].sort()).toEqual(expected);
    if (role === "SUPER_ADMIN") expect(pym.config).toBeNull();
  });

  it("keeps what a failing load already replaced, empties the option groups and shows the error", async () => {
    failing = { "/loyalty/stats": { status: 500, json: { error: "Statistiques indisponibles" } } };
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    signIn("A", "ADMIN");
    await waitFor(() => expect(pym.statusMessage).toBe("Statistiques indisponibles"));
    expect(pym.config?.restaurantName).toBe("Resto A");
    expect(pym.menu.map((c) => c.id)).toEqual(["menu-A"]);
    expect(pym.modifierGroups).toEqual([]);
  });
});
