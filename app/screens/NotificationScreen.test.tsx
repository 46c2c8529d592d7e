import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionQueries } from "@/queries/core";
import { renderInSession } from "@/queries/core/coreTesting";
import { type Reply, routeApi } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { NotificationScreen } from "./NotificationScreen";
import { queuedText } from "./notificationRules";

const state = vi.hoisted(() => ({ role: "ADMIN" as "ADMIN" | "STAFF" }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({ currentUser: { id: "u1", role: state.role }, hasFeature: () => true }),
}));

const result = (value: unknown): Reply => ({ ok: true, status: 200, data: { result: value }, problem: null });
const types = [
  { id: "t1", name: "Promo", emoji: "🎉", defaultText: "Promo du jour", sortOrder: 0, isActive: true },
  { id: "t2", name: "Fermé", emoji: "🔒", defaultText: "Fermé demain", sortOrder: 1, isActive: false },
];
const customers = [
  { id: "c1", fullName: "A", phoneNumber: "+261340000001" },
  { id: "c2", fullName: "B", phoneNumber: "+261340000002" },
  { id: "c3", fullName: "C", phoneNumber: "" },
];

let requests: { method: string; path: string; arg: unknown }[];
beforeEach(() => {
  state.role = "ADMIN";
  requests = routeApi((method, path, arg) => {
    if (path === "/notifications/templates" && method === "get") return result(types);
    if (path === "/loyalty/customers") return result(customers);
    if (path === "/notifications/send") return result({ queued: 2 });
    if (path === "/notifications/templates" && method === "post")
      return result({ ...(arg as object), id: "t3", isActive: true });
    return result(null);
  }).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const pressButton = (text: string) => {
  const button = getCurrent()?.buttons.find((b) => b.text === text);
  act(() => dismissAlert(button));
};

/** The screen inside a session's store of its own. */
const drawScreen = () =>
  render(
    <SessionQueries session="test">
      <NotificationScreen />
    </SessionQueries>,
  );

describe("messages to every customer", () => {
  it.each([
    [1, "Message mis en file pour 1 client."],
    [0, "Message mis en file pour 0 clients."],
    [12, "Message mis en file pour 12 clients."],
  ])("%i queued reads %j", (n, text) => {
    expect(queuedText(n)).toBe(text);
  });

  it("asks first, showing how many customers receive it, then sends the trimmed message once", async () => {
    drawScreen();
    const field = screen.getByTestId("notification-message");
    fireEvent.change(field, { target: { value: "   " } });
    expect(screen.getByTestId("notification-send").getAttribute("aria-disabled")).toBe("true");
    fireEvent.change(field, { target: { value: "  Soirée crêpes  " } });
    fireEvent.click(screen.getByTestId("notification-send"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
    expect(getCurrent()?.message).toBe("Ce message sera envoyé à 2 clients sur WhatsApp.\n\nSoirée crêpes");
    expect(requests.some((r) => r.path === "/notifications/send")).toBe(false);

    pressButton("Annuler");
    expect(requests.some((r) => r.path === "/notifications/send")).toBe(false);

    fireEvent.click(screen.getByTestId("notification-send"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
    pressButton("Envoyer");
    await waitFor(() => expect(getCurrent()?.title).toBe("Notification envoyée"));
    expect(getCurrent()?.message).toBe("Message mis en file pour 2 clients.");
    expect(requests.filter((r) => r.path === "/notifications/send")).toEqual([
      { method: "post", path: "/notifications/send", arg: { message: "Soirée crêpes" } },
    ]);
    expect((field as HTMLTextAreaElement).value).toBe("");
  });

  it.each([
    ["while the count is asked", "count"],
    ["while the message is sent", "send"],
  ])("a message corrected %s is the one confirmed and kept", async (_case, held) => {
    const waiting: ((reply: Reply) => void)[] = [];
    const { api } = await import("@/services/api/api");
    const base = vi.mocked(api.get).getMockImplementation();
    if (held === "count")
      vi.mocked(api.get).mockImplementation(((path: string, arg: unknown) => {
        if (path !== "/loyalty/customers") return base?.(path as never, arg as never);
        requests.push({ method: "get", path, arg });
        return new Promise<Reply>((resolve) => waiting.push(resolve));
      }) as never);
    else
      vi.mocked(api.post).mockImplementation(((path: string, arg: unknown) => {
        requests.push({ method: "post", path, arg });
        return new Promise<Reply>((resolve) => waiting.push(resolve));
      }) as never);
    drawScreen();
    const field = screen.getByTestId("notification-message") as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: "Soirée crêpes vendredi" } });
    fireEvent.click(screen.getByTestId("notification-send"));
    if (held === "count") {
      await waitFor(() => expect(waiting).toHaveLength(1));
      fireEvent.change(field, { target: { value: "Soirée crêpes samedi" } });
      await act(async () => waiting[0](result(customers)));
      await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
      expect(getCurrent()?.message).toContain("Soirée crêpes samedi");
      pressButton("Envoyer");
      await waitFor(() => expect(getCurrent()?.title).toBe("Notification envoyée"));
      expect(requests.filter((r) => r.path === "/notifications/send").map((r) => r.arg)).toEqual([
        { message: "Soirée crêpes samedi" },
      ]);
      expect(field.value).toBe("");
    } else {
      await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
      pressButton("Envoyer");
      await waitFor(() => expect(waiting).toHaveLength(1));
      fireEvent.change(field, { target: { value: "Soirée crêpes samedi" } });
      await act(async () => waiting[0](result({ queued: 2 })));
      await waitFor(() => expect(getCurrent()?.title).toBe("Notification envoyée"));
      expect(requests.filter((r) => r.path === "/notifications/send").map((r) => r.arg)).toEqual([
        { message: "Soirée crêpes vendredi" },
      ]);
      expect(field.value).toBe("Soirée crêpes samedi");
    }
  });

  it("someone who is not an administrator sees active types only and cannot edit them", async () => {
    state.role = "STAFF";
    drawScreen();
    await screen.findByText("🎉 Promo");
    expect(screen.queryByText("🔒 Fermé")).toBeNull();
    expect(screen.queryByText("+ Ajouter")).toBeNull();
    expect(screen.queryByText("Appui long pour modifier un type.")).toBeNull();
    fireEvent.click(screen.getByText("🎉 Promo"));
    expect((screen.getByTestId("notification-message") as HTMLTextAreaElement).value).toBe("Promo du jour");
  });

  it("a new type is sent with the count of types as its place; a blank name sends nothing", async () => {
    drawScreen();
    await screen.findByText("🔒 Fermé");
    fireEvent.click(screen.getByText("+ Ajouter"));
    fireEvent.change(screen.getByTestId("template-text"), { target: { value: "Texte" } });
    fireEvent.click(screen.getByTestId("template-save"));
    expect(requests.some((r) => r.method === "post" && r.path === "/notifications/templates")).toBe(false);
    fireEvent.change(screen.getByTestId("template-name"), { target: { value: "Nouveau" } });
    fireEvent.click(screen.getByTestId("template-save"));
    await waitFor(() => expect(screen.queryByTestId("template-editor")).toBeNull());
    expect(requests.find((r) => r.method === "post" && r.path === "/notifications/templates")?.arg).toEqual({
      name: "Nouveau",
      emoji: "📢",
      defaultText: "Texte",
      sortOrder: 2,
    });
  });

  it("deleting the selected type empties the message and closes the editor", async () => {
    drawScreen();
    const chip = await screen.findByText("🎉 Promo");
    fireEvent.click(chip);
    const target = chip.closest("[role=radio]") as HTMLElement;
    fireEvent.mouseDown(target, { button: 0, buttons: 1 });
    await new Promise((done) => setTimeout(done, 700));
    fireEvent.mouseUp(target, { button: 0 });
    await screen.findByTestId("template-editor");
    fireEvent.click(screen.getByTestId("template-delete"));
    expect(getCurrent()?.title).toBe("Supprimer ce type ?");
    pressButton("Supprimer");
    await waitFor(() => expect(screen.queryByTestId("template-editor")).toBeNull());
    expect(requests.some((r) => r.method === "delete" && r.path === "/notifications/templates/t1")).toBe(
      true,
    );
    expect(screen.queryByText("🎉 Promo")).toBeNull();
    expect((screen.getByTestId("notification-message") as HTMLTextAreaElement).value).toBe("");
  });

  it("a late type save never closes another type's editor opened since, and a late refusal names its type", async () => {
    const held: ((reply: Reply) => void)[] = [];
    const { api } = await import("@/services/api/api");
    vi.mocked(api.patch).mockImplementation(((path: string, arg: unknown) => {
      requests.push({ method: "patch", path, arg });
      return new Promise<Reply>((resolve) => held.push(resolve));
    }) as never);
    drawScreen();
    fireEvent.click(await screen.findByTestId("template-edit-t1"));
    fireEvent.click(screen.getByText("Enregistrer"));
    fireEvent.click(screen.getByTestId("template-edit-t2"));
    expect((screen.getByTestId("template-name") as HTMLInputElement).value).toBe("Fermé");

    await act(async () => held[0](result({ ...types[0], name: "Promo" })));
    expect((screen.getByTestId("template-name") as HTMLInputElement).value).toBe("Fermé");
    expect(screen.getByText("Modifier le type")).toBeTruthy();

    fireEvent.click(screen.getByText("Enregistrer"));
    fireEvent.click(screen.getByTestId("template-edit-t1"));
    await act(async () =>
      held[1]({ ok: false, status: 409, data: { error: "Nom déjà pris" }, problem: "CLIENT_ERROR" }),
    );
    expect(getCurrent()?.message).toBe("Enregistrement du type Fermé refusé : Nom déjà pris");
    expect((screen.getByTestId("template-name") as HTMLInputElement).value).toBe("Promo");
  });

  describe("closed and reopened while its send runs", () => {
    /** The send's answer held back until the test gives it. */
    async function holdSend() {
      const waiting: ((reply: Reply) => void)[] = [];
      const { api } = await import("@/services/api/api");
      vi.mocked(api.post).mockImplementation(((path: string, arg: unknown) => {
        requests.push({ method: "post", path, arg });
        return new Promise<Reply>((resolve) => waiting.push(resolve));
      }) as never);
      return waiting;
    }
    const messageField = () => screen.getByTestId("notification-message") as HTMLTextAreaElement;
    const sends = () => requests.filter((r) => r.path === "/notifications/send").map((r) => r.arg);

    it.each([
      ["untouched since the press", null, ""],
      ["corrected since the press", "Soirée crêpes samedi", "Soirée crêpes samedi"],
    ])(
      "a message %s is shown on reopening, busy, then emptied only if it was sent",
      async (_case, typed, after) => {
        const waiting = await holdSend();
        const view = renderInSession(<NotificationScreen />);
        fireEvent.change(messageField(), { target: { value: "Soirée crêpes vendredi" } });
        fireEvent.click(screen.getByTestId("notification-send"));
        await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
        pressButton("Envoyer");
        await waitFor(() => expect(waiting).toHaveLength(1));
        if (typed) fireEvent.change(messageField(), { target: { value: typed } });

        view.show(null);
        view.show(<NotificationScreen />);
        expect(messageField().value).toBe(typed ?? "Soirée crêpes vendredi");
        expect(screen.getByTestId("notification-send").getAttribute("aria-busy")).toBe("true");
        fireEvent.click(screen.getByTestId("notification-send"));

        view.show(null);
        await act(async () => waiting[0](result({ queued: 2 })));
        view.show(<NotificationScreen />);
        expect(messageField().value).toBe(after);
        expect(sends()).toEqual([{ message: "Soirée crêpes vendredi" }]);
      },
    );

    it("a new session starts with an empty message", async () => {
      const first = render(
        <SessionQueries session="caisse">
          <NotificationScreen />
        </SessionQueries>,
      );
      fireEvent.change(messageField(), { target: { value: "Soirée crêpes" } });
      first.rerender(<SessionQueries session="gérant">{null}</SessionQueries>);
      first.rerender(
        <SessionQueries session="gérant">
          <NotificationScreen />
        </SessionQueries>,
      );
      expect(messageField().value).toBe("");
    });
  });

  it("a count whose answer was lost is a failed read: nothing said recorded, the message kept, asked again", async () => {
    const { api } = await import("@/services/api/api");
    const base = vi.mocked(api.get).getMockImplementation();
    let lost = true;
    vi.mocked(api.get).mockImplementation(((path: string, arg: unknown) => {
      if (path !== "/loyalty/customers" || !lost) return base?.(path as never, arg as never);
      requests.push({ method: "get", path, arg });
      return Promise.resolve({ ok: false, problem: "TIMEOUT_ERROR" });
    }) as never);
    drawScreen();
    const field = screen.getByTestId("notification-message") as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: "Soirée crêpes" } });
    fireEvent.click(screen.getByTestId("notification-send"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Clients non chargés"));
    expect(getCurrent()?.message).not.toMatch(/enregistr|sans risque/u);
    expect(getCurrent()?.message).toContain("Rien n'a été envoyé.");
    expect(getCurrent()?.buttons.map((b) => b.text)).toEqual(["Annuler", "Réessayer"]);
    expect(field.value).toBe("Soirée crêpes");
    lost = false;
    pressButton("Réessayer");
    await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
    expect(requests.filter((r) => r.path === "/loyalty/customers")).toHaveLength(2);
    expect(requests.some((r) => r.path === "/notifications/send")).toBe(false);
    pressButton("Envoyer");
    await waitFor(() => expect(getCurrent()?.title).toBe("Notification envoyée"));
    expect(requests.filter((r) => r.path === "/notifications/send")).toHaveLength(1);
  });

  describe("pressed again after a lost answer", () => {
    /** The first post's answer is lost; GET /intents tells it recorded with `answer`. */
    async function loseFirst(answer: unknown) {
      const { api } = await import("@/services/api/api");
      const posts: { path: string; arg: unknown }[] = [];
      const get = vi.mocked(api.get).getMockImplementation();
      vi.mocked(api.get).mockImplementation(((path: string, arg: unknown) =>
        path.startsWith("/intents/")
          ? Promise.resolve({
              ok: true,
              status: 200,
              data: { data: { state: "recorded", status: 200, answer: { result: answer } } },
            })
          : get?.(path as never, arg as never)) as never);
      vi.mocked(api.post).mockImplementation(((path: string, arg: unknown) => {
        posts.push({ path, arg });
        return Promise.resolve({ ok: false, problem: "TIMEOUT_ERROR" });
      }) as never);
      return posts;
    }

    it("the broadcast is read back and sent once, the message emptied", async () => {
      const posts = await loseFirst({ queued: 2 });
      drawScreen();
      const field = screen.getByTestId("notification-message") as HTMLTextAreaElement;
      fireEvent.change(field, { target: { value: "Soirée crêpes" } });
      for (let press = 0; press < 2; press++) {
        fireEvent.click(screen.getByTestId("notification-send"));
        await waitFor(() => expect(getCurrent()?.title).toBe("Envoyer à tous les clients ?"));
        pressButton("Envoyer");
        await waitFor(() => expect(getCurrent()?.title).not.toBe("Envoyer à tous les clients ?"));
        if (press === 0) {
          expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u);
          act(() => dismissAlert());
        }
      }
      await waitFor(() => expect(getCurrent()?.title).toBe("Notification envoyée"));
      expect(getCurrent()?.message).toContain("Message mis en file pour 2 clients.");
      expect(posts.filter((p) => p.path === "/notifications/send")).toHaveLength(1);
      expect(field.value).toBe("");
    });

    it("a message type is read back and made once, its editor closed", async () => {
      const posts = await loseFirst({ ...types[0], id: "t3", name: "Nouveau" });
      drawScreen();
      await screen.findByText("🔒 Fermé");
      fireEvent.click(screen.getByText("+ Ajouter"));
      fireEvent.change(screen.getByTestId("template-name"), { target: { value: "Nouveau" } });
      fireEvent.change(screen.getByTestId("template-text"), { target: { value: "Texte" } });
      fireEvent.click(screen.getByTestId("template-save"));
      await waitFor(() => expect(getCurrent()?.message).toMatch(/peut-être été enregistrée/u));
      act(() => dismissAlert());
      fireEvent.click(screen.getByTestId("template-save"));
      await waitFor(() => expect(getCurrent()?.message).toBe("Le type Nouveau est créé."));
      expect(posts.filter((p) => p.path === "/notifications/templates")).toHaveLength(1);
      await waitFor(() => expect(screen.queryByTestId("template-editor")).toBeNull());
    });
  });
});
