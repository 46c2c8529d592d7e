import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOST_KEYED_TEXT } from "@/hooks/useAction";
import { keysPostedTo, ok, routeApi } from "@/test/apiRoutes";
import { holdApi } from "@/test/heldApi";
import { renderInSession as render } from "@/test/SessionForTests";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import {
  type AdSlide,
  type AdSlides,
  AdsSection,
  useWhatsappLink,
  WhatsAppStatusBlock,
  whatsappStatusView,
} from "./MarketingSections";

const upload = vi.hoisted(() => ({
  release: null as null | (() => void),
  url: "https://m.test/ads/clip.mp4",
}));
vi.mock("@/services/upload/uploadAdSlide", () => ({
  pickAndUploadAdSlideVideo: () =>
    new Promise((resolve) => {
      upload.release = () => resolve({ url: upload.url, mediaType: "VIDEO" });
    }),
  pickAndUploadAdSlideImage: async () => null,
}));

const slide = (n: number): AdSlide => ({
  id: `ad${n}`,
  mediaUrl: `https://m.test/org/ads/photo-${n}.jpg`,
  mediaType: "IMAGE",
  sortOrder: n,
});

let requests: { method: string; path: string; arg: unknown }[];
beforeEach(() => {
  requests = routeApi((method) =>
    method === "post"
      ? { ok: true, status: 200, data: { result: { ...slide(9), mediaType: "VIDEO" } }, problem: null }
      : ok(null),
  ).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function Harness({
  initial,
  loading = false,
  error = null,
  reload = () => {},
}: {
  initial: AdSlide[];
  loading?: boolean;
  error?: string | null;
  reload?: () => void;
}) {
  const ads: AdSlides = { slides: initial, loading, error, reload, setSlides: () => {} };
  return <AdsSection ads={ads} />;
}

describe("advertisement slides", () => {
  it("shows only the file name, and no add buttons with three slides", () => {
    render(<Harness initial={[slide(0), slide(1), slide(2)]} />);
    expect(screen.getByText("photo-0.jpg")).toBeTruthy();
    expect(screen.queryByText("+ Vidéo")).toBeNull();
    expect(screen.queryByText("+ Photo")).toBeNull();
  });

  it("a failed load says so with Réessayer, offers no upload and keeps the slides it held", () => {
    const reload = vi.fn();
    render(<Harness initial={[slide(0)]} error="Service indisponible" reload={reload} />);
    expect(screen.getByTestId("ads-failure").textContent).toContain("⚠️ Service indisponible");
    expect(screen.getByText("photo-0.jpg")).toBeTruthy();
    expect(screen.queryByText("+ Photo")).toBeNull();
    fireEvent.click(screen.getByTestId("ads-retry"));
    expect(reload).toHaveBeenCalled();
  });

  it("a reload shows the spinner in place of the slides it held", () => {
    render(<Harness initial={[slide(0)]} loading />);
    expect(screen.getByRole("progressbar")).toBeTruthy();
    expect(screen.queryByText("photo-0.jpg")).toBeNull();
  });

  it("one running upload disables both buttons; the slide is recorded with the count at the press", async () => {
    render(<Harness initial={[slide(0)]} />);
    fireEvent.click(screen.getByText("+ Vidéo"));
    await waitFor(() =>
      expect(screen.getByText("+ Photo").closest("[aria-disabled]")?.getAttribute("aria-disabled")).toBe(
        "true",
      ),
    );
    act(() => upload.release?.());
    await waitFor(() => expect(requests.some((r) => r.method === "post")).toBe(true));
    expect(requests.find((r) => r.method === "post")).toEqual({
      method: "post",
      path: "/ads",
      arg: { mediaUrl: upload.url, mediaType: "VIDEO", sortOrder: 1 },
    });
  });
});

describe("a slide added whose answer was lost", () => {
  it.each([
    ["recorded by the lost press: read back before any file is picked, added once", true],
    ["never received: read back, then a file is picked again and sent", false],
  ])("%s", async (_case, made) => {
    let lost = true;
    const added = { ...slide(9), mediaType: "VIDEO" };
    const server = routeApi((method, path) => {
      if (method === "post" && path === "/ads") {
        if (lost) return { ok: false, problem: "TIMEOUT_ERROR" };
        return { ok: true, status: 200, data: { result: added }, problem: null };
      }
      if (method === "get" && path.startsWith("/intents/"))
        return ok(made ? { state: "recorded", status: 201, answer: { result: added } } : { state: "unseen" });
      return ok(null);
    });
    render(<Harness initial={[slide(0)]} />);
    fireEvent.click(screen.getByText("+ Vidéo"));
    await waitFor(() => expect(upload.release).toBeTruthy());
    act(() => upload.release?.());
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Connexion perdue",
        message: `Ajout de la publicité : ${LOST_KEYED_TEXT}`,
      }),
    );
    act(() => dismissAlert());
    lost = false;
    upload.release = null;
    await waitFor(() =>
      expect(screen.getByText("+ Photo").closest("[aria-disabled]")?.getAttribute("aria-disabled")).not.toBe(
        "true",
      ),
    );
    fireEvent.click(screen.getByText("+ Vidéo"));
    if (made) await waitFor(() => expect(getCurrent()?.title).toBe("Publicité ajoutée"));
    else {
      await waitFor(() => expect(upload.release).toBeTruthy());
      act(() => upload.release?.());
      await waitFor(() => expect(server.requests.filter((r) => r.path === "/ads")).toHaveLength(2));
    }
    expect(upload.release === null).toBe(made);
    // Each post goes with a key; nothing of the first was recorded when a second one goes.
    const keys = keysPostedTo("/ads");
    expect(keys).toHaveLength(made ? 1 : 2);
    expect(keys.every((key) => typeof key === "string" && key !== "")).toBe(true);
    expect(server.requests.filter((r) => r.path.startsWith("/intents/")).map((r) => r.path)).toEqual([
      `/intents/${encodeURIComponent(keys[0])}`,
    ]);
  });
});

describe("an advertisement removal on its way", () => {
  it("is busy by its slide on the section folded and opened again, and sends nothing twice", async () => {
    const held = holdApi(() => undefined);
    const view = render(<Harness initial={[slide(0), slide(1)]} />);
    fireEvent.click(screen.getByRole("button", { name: "Supprimer photo-1.jpg" }));
    await waitFor(() => expect(held.filter((r) => r.method === "delete")).toHaveLength(1));

    view.rerender(<div />);
    view.rerender(<Harness initial={[slide(0), slide(1)]} />);
    const remove = screen.getByRole("button", { name: "Supprimer photo-1.jpg" });
    expect(remove.getAttribute("aria-busy")).toBe("true");
    expect(screen.getByRole("button", { name: "Supprimer photo-0.jpg" }).getAttribute("aria-busy")).toBe(
      "false",
    );
    fireEvent.click(remove);
    await act(async () => held.find((r) => r.method === "delete")?.resolve(null));
    expect(held.filter((r) => r.method === "delete").map((r) => r.path)).toEqual(["/ads/ad1"]);
  });
});

/** The block as the settings draw it, its section opened once drawn. */
function Link() {
  const link = useWhatsappLink(true);
  const { refresh } = link;
  // biome-ignore lint/correctness/useExhaustiveDependencies: opened once, as the section's fold does
  useEffect(() => refresh(), []);
  return <WhatsAppStatusBlock link={link} />;
}

describe("WhatsApp link", () => {
  it.each([
    [null, "Statut inconnu", "#ef4444"],
    ["connected", "Connecté", "#22c55e"],
    ["qr_ready", "QR à scanner", "#f59e0b"],
    ["initializing", "Démarrage…", "#f59e0b"],
    ["banned", "Déconnecté", "#ef4444"],
  ])("status %j reads %s", (status, text, color) => {
    const view = whatsappStatusView(status);
    expect({ ...view, color: view.color.toLowerCase() }).toEqual({ text, color });
  });

  const linkRoute = (state: { status: string; down: boolean }) =>
    routeApi((_m, path) => {
      if (state.down)
        return { ok: false, status: 503, data: { error: "Service indisponible" }, problem: "SERVER_ERROR" };
      const result =
        path === "/whatsapp/qr"
          ? { qrDataUrl: "data:image/png;base64,AA" }
          : { status: state.status, qrReady: state.status === "qr_ready" };
      return { ok: true, status: 200, data: { result }, problem: null };
    });
  const statusAsks = (asked: { path: string }[]) => asked.filter((r) => r.path === "/whatsapp/status").length;

  it("polls every 15 s while a QR code waits, and stops once linked", async () => {
    vi.useFakeTimers();
    const state = { status: "qr_ready", down: false };
    const asked = linkRoute(state).requests;
    render(<Link />);
    await act(async () => {});
    expect(screen.getByTestId("whatsapp-qr")).toBeTruthy();
    state.status = "connected";
    await act(async () => {
      await vi.advanceTimersByTimeAsync(15_000);
    });
    expect(screen.getByTestId("whatsapp-status").textContent).toBe("Connecté");
    expect(screen.queryByTestId("whatsapp-qr")).toBeNull();
    const after = statusAsks(asked);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(45_000);
    });
    expect(statusAsks(asked)).toBe(after);
  });

  it("a failed reload says so with Réessayer and keeps the status and QR shown; Réessayer asks again", async () => {
    const state = { status: "qr_ready", down: false };
    const asked = linkRoute(state).requests;
    render(<Link />);
    await screen.findByTestId("whatsapp-qr");
    state.down = true;
    fireEvent.click(screen.getByText("Actualiser"));
    const failure = await screen.findByTestId("whatsapp-link-failure");
    expect(failure.textContent).toContain("Statut WhatsApp indisponible : Service indisponible");
    expect(screen.getByTestId("whatsapp-status").textContent).toBe("QR à scanner");
    expect(screen.getByTestId("whatsapp-qr")).toBeTruthy();
    state.down = false;
    state.status = "connected";
    const before = statusAsks(asked);
    fireEvent.click(screen.getByTestId("whatsapp-link-retry"));
    await waitFor(() => expect(screen.getByTestId("whatsapp-status").textContent).toBe("Connecté"));
    expect(screen.queryByTestId("whatsapp-link-failure")).toBeNull();
    expect(statusAsks(asked)).toBe(before + 1);
  });

  it("a first load that fails shows its failure with Réessayer", async () => {
    linkRoute({ status: "connected", down: true });
    render(<Link />);
    expect((await screen.findByTestId("whatsapp-link-failure")).textContent).toContain(
      "Service indisponible",
    );
    expect(screen.getByTestId("whatsapp-link-retry")).toBeTruthy();
  });
});
