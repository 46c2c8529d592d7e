import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionQueries } from "@/queries/core";
import { api } from "@/services/api/api";
import { ok, type Reply, refused, routeApi } from "@/test/apiRoutes";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { SuperAdminScreen } from "./SuperAdminScreen";

vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({ currentUser: { id: "u0", role: "SUPER_ADMIN", email: "op@x.test" }, logout: vi.fn() }),
}));

const CATALOG = [
  { key: "pos", label: "Caisse", description: "" },
  { key: "billiard", label: "Billard", description: "" },
];
let catalog: typeof CATALOG;
/** The console's loads wait for the test when held. */
let held: ((reply: Reply) => void)[];
let hold: boolean;
beforeEach(() => {
  catalog = CATALOG;
  held = [];
  hold = false;
  routeApi();
  vi.mocked(api.get).mockImplementation(((path: string) => {
    const reply = () => (path === "/super/features" ? ok(catalog.map((c) => ({ ...c }))) : ok([]));
    if (!hold) return Promise.resolve(reply());
    return new Promise<Reply>((resolve) => held.push(() => resolve(reply())));
  }) as never);
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const form = () => within(screen.getByTestId("org-create"));
const value = (label: string) => (form().getByLabelText(label) as HTMLInputElement).value;

async function openFormDuringReload() {
  render(
    <SessionQueries session="test">
      <TestSafeArea>
        <SuperAdminScreen />
      </TestSafeArea>
    </SessionQueries>,
  );
  fireEvent.click(await screen.findByTestId("org-new"));
  fireEvent.click(screen.getByText("Annuler"));
  hold = true;
  fireEvent.click(screen.getByTestId("console-refresh"));
  fireEvent.click(screen.getByTestId("org-new"));
  fireEvent.change(form().getByLabelText("Nom"), { target: { value: "Café Central" } });
  fireEvent.change(form().getByLabelText("Mot de passe"), { target: { value: "S3cret!aa" } });
}

describe("the organisation console", () => {
  it.each([
    ["the same switches keeps every field", CATALOG, "Café Central", "S3cret!aa"],
    [
      "other switches empties the form",
      [...CATALOG, { key: "stock", label: "Stock", description: "" }],
      "",
      "",
    ],
  ])("a silent reload landing on the open form with %s", async (_, next, name, password) => {
    await openFormDuringReload();
    catalog = next;
    await act(async () => {
      for (const answer of held) answer(ok(null));
    });
    expect(value("Nom")).toBe(name);
    expect(value("Code de connexion")).toBe(name ? "cafe-central" : "");
    expect(value("Mot de passe")).toBe(password);
  });

  it("a creation refused after its form was closed is told, naming the organisation, and opens nothing", async () => {
    let answer: (reply: Reply) => void = () => {};
    vi.mocked(api.post).mockImplementation(
      (() => new Promise<Reply>((resolve) => (answer = resolve))) as never,
    );
    await openFormDuringReload();
    fireEvent.change(form().getByLabelText("Nom complet"), { target: { value: "Hery" } });
    fireEvent.change(form().getByLabelText("Email"), { target: { value: "hery@x.test" } });
    fireEvent.click(screen.getByTestId("org-create-submit"));
    fireEvent.click(screen.getByText("Annuler"));
    await act(async () => answer(refused("Code déjà pris")));
    expect(getCurrent()?.message).toBe("Création de l'organisation Café Central refusée : Code déjà pris");
    expect(screen.getByTestId("super-admin")).toBeTruthy();
  });

  it("a creation whose answer was lost, pressed again, is read back: the organisation is made once", async () => {
    const made = { id: "o9", name: "Café Central", slug: "cafe-central", customDomain: null, isActive: true };
    const posts: string[] = [];
    vi.mocked(api.post).mockImplementation(((path: string) => {
      posts.push(path);
      return Promise.resolve({ ok: false, problem: "TIMEOUT_ERROR" });
    }) as never);
    const lists = vi.mocked(api.get).getMockImplementation();
    vi.mocked(api.get).mockImplementation(((path: string, arg: unknown) =>
      path.startsWith("/intents/")
        ? Promise.resolve(
            ok({ state: "recorded", status: 200, answer: { data: { id: "o9", name: "Café Central" } } }),
          )
        : path === "/super/organizations/o9"
          ? Promise.resolve(ok({ ...made, features: { pos: true, billiard: false }, admins: [] }))
          : lists?.(path as never, arg as never)) as never);
    render(
      <SessionQueries session="test">
        <TestSafeArea>
          <SuperAdminScreen />
        </TestSafeArea>
      </SessionQueries>,
    );
    fireEvent.click(await screen.findByTestId("org-new"));
    fireEvent.change(form().getByLabelText("Nom"), { target: { value: "Café Central" } });
    fireEvent.change(form().getByLabelText("Nom complet"), { target: { value: "Hery" } });
    fireEvent.change(form().getByLabelText("Email"), { target: { value: "hery@x.test" } });
    fireEvent.change(form().getByLabelText("Mot de passe"), { target: { value: "S3cret!aa" } });
    fireEvent.click(screen.getByTestId("org-create-submit"));
    await waitFor(() => expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u));
    act(() => dismissAlert());
    fireEvent.click(screen.getByTestId("org-create-submit"));
    await waitFor(() => expect(getCurrent()?.message).toBe("L'organisation Café Central est créée."));
    expect(posts).toEqual(["/super/organizations"]);
  });

  it("a failed load reads as a failure with Réessayer, never as no organisation", async () => {
    vi.mocked(api.get).mockImplementation((() =>
      Promise.resolve(refused("Service indisponible", 500))) as never);
    render(
      <SessionQueries session="test">
        <TestSafeArea>
          <SuperAdminScreen />
        </TestSafeArea>
      </SessionQueries>,
    );
    expect((await screen.findByTestId("orgs-failure")).textContent).toContain("⚠️ Service indisponible");
    expect(screen.queryByText("Aucune organisation.")).toBeNull();
    act(() => dismissAlert());
    vi.mocked(api.get).mockImplementation(((path: string) =>
      Promise.resolve(
        path === "/super/features"
          ? ok(CATALOG)
          : ok([{ id: "o1", name: "Crêperie", slug: "creperie", isActive: true, features: {} }]),
      )) as never);
    fireEvent.click(screen.getByTestId("orgs-retry"));
    expect(await screen.findByTestId("org-card-creperie")).toBeTruthy();
  });
});
