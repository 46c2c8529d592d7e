import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOST_UNSURE_TEXT } from "@/hooks/useAction";
import { SessionQueries } from "@/queries/core";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import { api } from "@/services/api/api";
import { ok, type Reply, refused, routeApi } from "@/test/apiRoutes";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { OrganizationDetail } from "./OrganizationDetail";

const org = {
  id: "o/1",
  name: "Crêperie",
  slug: "creperie",
  customDomain: "menu.creperie.mg",
  isActive: true,
  features: { pos: true, billiard: false },
  branding: {
    restaurantName: "Crêperie",
    publicMenuTitle: "Carte",
    brandPrimaryColor: "#A33B20",
    brandAccentColor: "#F5D7A1",
    currency: "MGA",
  },
  admins: [{ id: "a1", fullName: "Hery", email: "hery@x.test", isActive: false }],
};
const catalog = [
  { key: "pos", label: "Caisse", description: "" },
  { key: "billiard", label: "Billard", description: "" },
];

let requests: { method: string; path: string; arg: unknown }[];
let patchReply: Reply;
let getReplies: Reply[];
beforeEach(() => {
  patchReply = ok(org);
  getReplies = [ok(org)];
  requests = routeApi((method) => {
    if (method === "patch") return patchReply;
    if (method === "get") return getReplies.length > 1 ? (getReplies.shift() as Reply) : getReplies[0];
    return ok(null);
  }).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const show = async () => {
  render(
    <SessionQueries session="test">
      <TestSafeArea>
        <OrganizationDetail id="o/1" catalog={catalog} onBack={() => {}} />
      </TestSafeArea>
    </SessionQueries>,
  );
  await screen.findByText("Code de connexion : creperie");
};

describe("organisation detail", () => {
  it("a refused feature switch keeps the typed name and the switch as last received", async () => {
    patchReply = refused("Fonctionnalité inconnue", 400);
    await show();
    expect(screen.getByText("hery@x.test  ·  désactivé", { normalizer: (t) => t })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Nom"), { target: { value: "Crêperie du Port" } });
    fireEvent.click(screen.getByLabelText("Billard"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Modification impossible"));
    expect(requests.filter((r) => r.method === "patch")).toEqual([
      { method: "patch", path: "/super/organizations/o%2F1", arg: { features: { billiard: true } } },
    ]);
    expect((screen.getByLabelText("Nom") as HTMLInputElement).value).toBe("Crêperie du Port");
    expect((screen.getByLabelText("Billard") as HTMLInputElement).checked).toBe(false);
  });

  it("a successful update keeps the drafts it did not save, and what was typed while it ran", async () => {
    let answer: (reply: Reply) => void = () => {};
    await show();
    fireEvent.change(screen.getByLabelText("Nom affiché"), { target: { value: "Crêperie du Port" } });
    fireEvent.change(screen.getByLabelText("Nom"), { target: { value: " Port " } });
    patchReply = new Promise<Reply>((resolve) => {
      answer = resolve;
    }) as unknown as Reply;
    fireEvent.click(screen.getByText("Enregistrer les informations"));
    fireEvent.change(screen.getByLabelText("Nom de domaine du site"), { target: { value: "port.mg" } });
    await act(async () => answer(ok({ ...org, name: "Port" })));
    await waitFor(() => expect(getCurrent()?.message).toBe("Informations mises à jour."));
    expect(requests.filter((r) => r.method === "patch").map((r) => r.arg)).toEqual([
      { name: "Port", customDomain: "menu.creperie.mg" },
    ]);
    expect((screen.getByLabelText("Nom") as HTMLInputElement).value).toBe("Port");
    expect((screen.getByLabelText("Nom de domaine du site") as HTMLInputElement).value).toBe("port.mg");
    expect((screen.getByLabelText("Nom affiché") as HTMLInputElement).value).toBe("Crêperie du Port");
    act(() => dismissAlert());

    patchReply = ok({ ...org, name: "Port", features: { pos: true, billiard: true } });
    fireEvent.click(screen.getByLabelText("Billard"));
    await waitFor(() => expect((screen.getByLabelText("Billard") as HTMLInputElement).checked).toBe(true));
    expect((screen.getByLabelText("Nom de domaine du site") as HTMLInputElement).value).toBe("port.mg");
    expect((screen.getByLabelText("Nom affiché") as HTMLInputElement).value).toBe("Crêperie du Port");
  });

  it("an emptied domain is sent as null", async () => {
    await show();
    fireEvent.change(screen.getByLabelText("Nom de domaine du site"), { target: { value: "  " } });
    fireEvent.click(screen.getByText("Enregistrer les informations"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Informations mises à jour."));
    expect(requests.find((r) => r.method === "patch")?.arg).toEqual({ name: "Crêperie", customDomain: null });
  });

  it("an administrator added whose detail then fails to reload says so instead of a failure", async () => {
    await show();
    getReplies = [refused("Panne", 500)];
    fireEvent.click(screen.getByTestId("org-add-admin"));
    fireEvent.change(screen.getByLabelText("Nom complet"), { target: { value: " Lova " } });
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "lova@x.test" } });
    fireEvent.change(screen.getByLabelText("Mot de passe"), { target: { value: "Lova#2026ok" } });
    fireEvent.click(screen.getByTestId("org-add-admin-submit"));
    await waitFor(() =>
      expect(getCurrent()?.message).toBe("Administrateur ajouté, mais la fiche n'a pas pu être rechargée."),
    );
    expect(requests.find((r) => r.method === "post")).toEqual({
      method: "post",
      path: "/super/organizations/o%2F1/admins",
      arg: { fullName: "Lova", email: "lova@x.test", password: "Lova#2026ok" },
    });
  });

  it.each([
    ["answered late: the name saved and the domain typed since show", "answered"],
    ["lost: told, and what was typed stays", "lost"],
  ])("the information saved, the detail left and opened again while it runs, %s", async (_case, way) => {
    let answer: (reply: Reply) => void = () => {};
    patchReply = new Promise<Reply>((resolve) => {
      answer = resolve;
    }) as unknown as Reply;
    const detail = (shown: boolean) => (
      <SessionQueries session="test">
        <TestSafeArea>
          {shown ? <OrganizationDetail id="o/1" catalog={catalog} onBack={() => {}} /> : null}
        </TestSafeArea>
      </SessionQueries>
    );
    const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
    const view = render(detail(true));
    await screen.findByText("Code de connexion : creperie");
    fireEvent.change(field("Nom"), { target: { value: "Crêperie du Port" } });
    fireEvent.click(screen.getByText("Enregistrer les informations"));
    await waitFor(() => expect(requests.filter((r) => r.method === "patch")).toHaveLength(1));

    view.rerender(detail(false));
    view.rerender(detail(true));
    await screen.findByText("Code de connexion : creperie");
    expect(field("Nom").value).toBe("Crêperie du Port");
    const save = screen.getByRole("button", { name: "Enregistrer les informations" });
    expect(save.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(save);
    fireEvent.change(field("Nom de domaine du site"), { target: { value: "port.mg" } });

    await act(async () =>
      answer(
        way === "lost" ? { ok: false, problem: "TIMEOUT_ERROR" } : ok({ ...org, name: "Crêperie du Port" }),
      ),
    );
    await waitFor(() => expect(save.getAttribute("aria-disabled")).not.toBe("true"));
    if (way === "lost") expect(getCurrent()?.message).toContain(LOST_UNSURE_TEXT);
    expect([field("Nom").value, field("Nom de domaine du site").value]).toEqual([
      "Crêperie du Port",
      "port.mg",
    ]);
    expect(requests.filter((r) => r.method === "patch").map((r) => r.arg)).toEqual([
      { name: "Crêperie du Port", customDomain: "menu.creperie.mg" },
    ]);
  });

  it("an administrator's addition held past its time-out is busy on the form opened again, sent once, and told by what it sent", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let lose: () => void = () => {};
    let outcome: Reply = ok({ state: "running" });
    const posts: unknown[] = [];
    vi.mocked(api.post).mockImplementation(((_path: string, arg: unknown) => {
      posts.push(arg);
      return new Promise<Reply>((resolve) => {
        lose = () => resolve({ ok: false, problem: "TIMEOUT_ERROR" });
      });
    }) as never);
    const routed = vi.mocked(api.get).getMockImplementation();
    vi.mocked(api.get).mockImplementation(((path: string, arg: unknown) =>
      path.startsWith("/intents/")
        ? Promise.resolve(outcome)
        : routed?.(path as never, arg as never)) as never);
    await show();
    const submit = () => screen.getByRole("button", { name: "Ajouter" });
    const email = () => screen.getByLabelText("Email") as HTMLInputElement;
    fireEvent.click(screen.getByTestId("org-add-admin"));
    fireEvent.change(screen.getByLabelText("Nom complet"), { target: { value: "Lova" } });
    fireEvent.change(email(), { target: { value: "lova@x.test" } });
    fireEvent.change(screen.getByLabelText("Mot de passe"), { target: { value: "Lova#2026ok" } });
    fireEvent.click(submit());
    await waitFor(() => expect(posts).toHaveLength(1));

    // Closed and opened again: the form starts afresh, its addition still running.
    fireEvent.click(screen.getByText("Annuler"));
    fireEvent.click(screen.getByTestId("org-add-admin"));
    expect(email().value).toBe("");
    expect(submit().getAttribute("aria-busy")).toBe("true");
    fireEvent.click(submit());
    fireEvent.change(email(), { target: { value: "mamy@x.test" } });

    // The client's time-out: the answer is lost; the back-end records it a moment later.
    await act(async () => lose());
    while (getCurrent()) act(() => dismissAlert());
    outcome = ok({ state: "recorded", status: 201, answer: { data: { id: "a2" } } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
    });
    await waitFor(() => expect(getCurrent()?.title).toBe("Administrateur ajouté"));
    expect(getCurrent()?.message).toBe("L'administrateur lova@x.test est ajouté.");
    expect(email().value).toBe("mamy@x.test");
    expect(posts).toEqual([{ fullName: "Lova", email: "lova@x.test", password: "Lova#2026ok" }]);
  });

  it("a failed load of the detail says so with Réessayer, which asks again", async () => {
    getReplies = [refused("Service indisponible", 503), ok(org)];
    render(
      <SessionQueries session="test">
        <TestSafeArea>
          <OrganizationDetail id="o/1" catalog={catalog} onBack={() => {}} />
        </TestSafeArea>
      </SessionQueries>,
    );
    expect((await screen.findByTestId("org-detail-failure")).textContent).toContain("⚠️ Service indisponible");
    act(() => dismissAlert());
    fireEvent.click(screen.getByTestId("org-detail-retry"));
    expect(await screen.findByText("Code de connexion : creperie")).toBeTruthy();
  });
});
