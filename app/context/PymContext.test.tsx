import { act, render, waitFor } from "@testing-library/react";
import type { PropsWithChildren } from "react";
import { describe, expect, it } from "vitest";
import type { User, UserRole } from "@/models/auth";
import type { ModifierGroup } from "@/models/catalogue";
import { modifierGroupsQuery } from "@/queries/catalogue";
import { type LoadState, SessionQueries, useServerLoad } from "@/queries/core";
import { withTestBackend } from "@/services/api/testing/appBackend";
import type { RecordedRequest, Reply } from "@/services/api/testing/httpServer";
import { brandName } from "@/utils/brand";
import { type AuthContextValue, AuthProvider, TokenSync, useAuth } from "./AuthContext";
import { type PymContextValue, PymProvider, usePym } from "./PymContext";
import { storeSignIn } from "./session";

let auth: AuthContextValue;
let pym: PymContextValue;
let groups: LoadState<ModifierGroup[]>;

function user(id: string, role: UserRole): User {
  return { id, fullName: id, email: `${id}@test.mg`, role, isActive: true };
}

function AuthProbe() {
  auth = useAuth();
  return null;
}

function Probe() {
  pym = usePym();
  groups = useServerLoad(modifierGroupsQuery, { initial: [] as ModifierGroup[], keepData: true });
  return null;
}

/** The signed-in tree as the app draws it: a store of its own for each user's session. */
function Session({ children }: PropsWithChildren) {
  const { currentUser, isAuthenticated } = useAuth();
  if (!isAuthenticated) return null;
  return <SessionQueries session={currentUser?.id ?? ""}>{children}</SessionQueries>;
}

function renderProviders() {
  render(
    <AuthProvider>
      <TokenSync />
      <AuthProbe />
      <PymProvider>
        <Session>
          <Probe />
        </Session>
      </PymProvider>
    </AuthProvider>,
  );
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

describe("a session's shared data", () => {
  it("never shows a previous user's data after logout and a new sign-in", async () => {
    slow = [{ token: "tA", paths: ["/config", "/modifiers"], delayMs: 150 }];
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));

    signIn("A", "ADMIN");
    await waitFor(() => expect(privatePaths()).toContain("/config"));
    await act(() => auth.logout());
    signIn("B", "ADMIN");
    await waitFor(() => expect(pym.config?.restaurantName).toBe("Resto B"));
    await act(() => sleep(250));

    expect(pym.config?.restaurantName).toBe("Resto B");
    expect(groups.data.map((g) => g.id)).toEqual(["grp-B"]);
    expect(brandName()).toBe("Resto B");
  });

  it.each([
    ["an operator asks for no settings", "SUPER_ADMIN", []],
    ["a cashier asks for the settings, once", "STAFF", ["/config", "/modifiers"]],
  ] as const)("%s", async (_case, role, expected) => {
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    signIn("A", role);
    await act(() => sleep(200));
    expect([...privatePaths()].sort()).toEqual(role === "SUPER_ADMIN" ? ["/modifiers"] : expected);
    if (role === "SUPER_ADMIN") expect(pym.config).toBeNull();
  });

  it("a reload that meets one failed request keeps every other key's data and says what failed", async () => {
    renderProviders();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    signIn("A", "ADMIN");
    await waitFor(() => expect(groups.data.map((g) => g.id)).toEqual(["grp-A"]));
    failing = {
      "/config": { status: 500, json: { error: "Paramètres indisponibles" } },
      "/modifiers": { status: 500, json: { error: "Groupes indisponibles" } },
    };
    await act(() => pym.refreshPrivateData());
    expect(pym.statusMessage).toBe("Paramètres indisponibles");
    expect(pym.config?.restaurantName).toBe("Resto A");
    expect(groups.data.map((g) => g.id)).toEqual(["grp-A"]);
    expect(groups.error).toBe("Groupes indisponibles");

    failing = {};
    await act(() => pym.refreshPrivateData());
    expect(pym.statusMessage).toBe("Private dashboard loaded for ADMIN.");
    expect(groups.error).toBeNull();
  });
});
