import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Config } from "@/models/config";
import { loadPrinterConfig, updatePrinterConfig } from "@/services/printer/printerStorage";
import { ok, refused, routeApi } from "@/test/apiRoutes";
import { renderInSession } from "@/test/SessionForTests";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear } from "@/utils/storage";
import { SettingsScreen } from "./SettingsScreen";

const state = vi.hoisted(() => ({
  role: "ADMIN" as "ADMIN" | "STAFF",
  config: null as Config | null,
}));

vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    isAuthenticated: true,
    currentUser: { id: "u1", role: state.role },
    hasFeature: () => true,
  }),
}));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeStore: { id: "s1", name: "Analakely", isActive: true },
    activeShift: null,
    accessibleStores: [],
    loadAccessibleStores: async () => [],
    setActiveStore: () => {},
  }),
}));
vi.mock("@/i18n/LanguageProvider", () => ({
  useAppLanguage: () => ({
    currentLanguage: "fr",
    setLanguage: () => {},
    supportedLanguages: [{ value: "fr", label: "Francais" }],
  }),
}));

const upload = vi.hoisted(() => ({ calls: 0 }));
vi.mock("@/services/upload/uploadAdSlide", () => ({
  pickAndUploadAdSlideVideo: () => {
    upload.calls += 1;
    return new Promise(() => {});
  },
  pickAndUploadAdSlideImage: () => {
    upload.calls += 1;
    return new Promise(() => {});
  },
}));

const loaded: Config = {
  restaurantName: "Crêperie du Port",
  rewardThreshold: 10,
  whatsappTemplate: "",
  rewardLabel: "",
  qrInstructions: "",
  brandPrimaryColor: "#A33B20",
  brandAccentColor: "#F5D7A1",
};

let requests: { method: string; path: string; arg: unknown }[];
let patchReply = ok(null);
beforeEach(() => {
  clear();
  state.role = "ADMIN";
  state.config = loaded;
  patchReply = { ok: true, status: 200, data: { result: loaded }, problem: null };
  upload.calls = 0;
  requests = routeApi((method, path) => {
    if (method === "patch") return patchReply;
    if (path === "/config")
      return state.config
        ? { ok: true, status: 200, data: { result: state.config }, problem: null }
        : refused("Base indisponible", 500);
    if (path === "/ads" || path === "/users")
      return { ok: true, status: 200, data: { result: [] }, problem: null };
    return ok([]);
  }).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

/** How many times the settings were read (once at the start, again after a save). */
const configReads = () => requests.filter((r) => r.method === "get" && r.path === "/config").length;
/** Shows the screen once its settings have come (or failed). */
async function show() {
  renderInSession(
    <TestSafeArea>
      <SettingsScreen />
    </TestSafeArea>,
  );
  await waitFor(() => expect(configReads()).toBe(1));
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}
const patches = () => requests.filter((r) => r.method === "patch");
const openRestaurant = () => fireEvent.click(screen.getByTestId("settings-restaurant-header"));
const threshold = () => screen.getByTestId("settings-rewardThreshold");

describe("settings screen", () => {
  it("saves only the changed field, then reloads the shared data", async () => {
    await show();
    openRestaurant();
    fireEvent.change(threshold(), { target: { value: " 12 " } });
    fireEvent.click(screen.getByTestId("settings-save-restaurant"));
    await screen.findByText("✓ Sauvegardé");
    expect(patches()).toEqual([{ method: "patch", path: "/config", arg: { rewardThreshold: 12 } }]);
    await waitFor(() => expect(configReads()).toBe(2));
  });

  it("an unreadable number sends nothing and says which field", async () => {
    await show();
    openRestaurant();
    fireEvent.change(threshold(), { target: { value: "douze" } });
    fireEvent.click(screen.getByTestId("settings-save-restaurant"));
    await screen.findByText("Nombre illisible : Seuil récompense");
    expect(patches()).toEqual([]);
  });

  it("a refused save shows the back-end's text, never the success, and keeps what was typed", async () => {
    patchReply = refused("Seuil invalide", 400);
    await show();
    openRestaurant();
    fireEvent.change(threshold(), { target: { value: "0" } });
    fireEvent.click(screen.getByTestId("settings-save-restaurant"));
    await screen.findByText("Erreur lors de la sauvegarde : Seuil invalide");
    expect(screen.queryByText("✓ Sauvegardé")).toBeNull();
    expect((threshold() as HTMLInputElement).value).toBe("0");
    expect(configReads()).toBe(1);
  });

  it("a save with nothing changed sends nothing and says it is saved", async () => {
    await show();
    openRestaurant();
    fireEvent.click(screen.getByTestId("settings-save-restaurant"));
    await screen.findByText("✓ Sauvegardé");
    expect(patches()).toEqual([]);
  });

  it("a daily message cap of 0 sends 20 with the other changes", async () => {
    state.config = { ...loaded, whatsappDailyLimit: 25 };
    await show();
    fireEvent.click(screen.getByText("WhatsApp"));
    fireEvent.change(screen.getByLabelText("Plafond messages/jour"), { target: { value: "0" } });
    fireEvent.change(screen.getByLabelText("N° WhatsApp KRV (commandes web)"), {
      target: { value: "+261341112233" },
    });
    fireEvent.click(screen.getByTestId("settings-save-whatsapp"));
    await waitFor(() => expect(patches()).toHaveLength(1));
    expect(patches()[0].arg).toEqual({ whatsappDailyLimit: 20, krvWhatsappNumber: "+261341112233" });
    await screen.findByText("✓ Sauvegardé");
  });

  it("cannot save before the settings are loaded", async () => {
    state.config = null;
    await show();
    openRestaurant();
    const save = screen.getByTestId("settings-save-restaurant");
    expect(save.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(save);
    expect(patches()).toEqual([]);
  });

  it("a cashier sees the fields without a save button, and no admin sections", async () => {
    state.role = "STAFF";
    await show();
    openRestaurant();
    expect(screen.getByText("Nom du restaurant".toUpperCase())).toBeTruthy();
    expect(screen.queryByTestId("settings-save-restaurant")).toBeNull();
    expect(screen.queryByText("Comptes staff & admin")).toBeNull();
    expect(screen.queryByText("Magasins & Points de vente")).toBeNull();
  });

  it("a half-typed account outlives folding its section and a sub-view", async () => {
    await show();
    const accounts = () => screen.getByTestId("settings-accounts-header");
    fireEvent.click(accounts());
    fireEvent.change(screen.getByTestId("account-fullName"), { target: { value: "Rivo Rakoto" } });
    fireEvent.change(screen.getByTestId("account-email"), { target: { value: "rivo@port.test" } });
    fireEvent.click(accounts());
    fireEvent.click(screen.getByTestId("settings-printer-header"));
    fireEvent.click(screen.getByText("🖨️ Gérer les imprimantes"));
    fireEvent.click(await screen.findByText("← Retour"));
    fireEvent.click(accounts());
    expect((screen.getByTestId("account-fullName") as HTMLInputElement).value).toBe("Rivo Rakoto");
    expect((screen.getByTestId("account-email") as HTMLInputElement).value).toBe("rivo@port.test");
  });

  it("an upload still running when its section is folded keeps both buttons waiting", async () => {
    await show();
    const ads = () => screen.getByText("Publicités (0/3)");
    fireEvent.click(ads());
    fireEvent.click(await screen.findByText("+ Photo"));
    await waitFor(() => expect(upload.calls).toBe(1));
    fireEvent.click(ads());
    fireEvent.click(ads());
    const video = (await screen.findByText("+ Vidéo")).closest('[role="button"]') as HTMLElement;
    expect(video.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(video);
    await act(async () => {
      for (let i = 0; i < 10; i++) await Promise.resolve();
    });
    expect(upload.calls).toBe(1);
  });

  it("the printing switch keeps the other printer settings and a stored ticket name", async () => {
    updatePrinterConfig({ restaurantName: "Ticket Port", footerText: "Merci", printReceipt: false });
    await show();
    fireEvent.click(screen.getByTestId("settings-printer-header"));
    fireEvent.click(screen.getByLabelText("Impression automatique"));
    await waitFor(() => expect(loadPrinterConfig().enabled).toBe(true));
    expect(loadPrinterConfig()).toMatchObject({
      restaurantName: "Ticket Port",
      footerText: "Merci",
      printReceipt: false,
    });
  });

  it("with no stored ticket name, the switch writes the restaurant's name", async () => {
    await show();
    fireEvent.click(screen.getByTestId("settings-printer-header"));
    fireEvent.click(screen.getByLabelText("Impression automatique"));
    await waitFor(() => expect(loadPrinterConfig().restaurantName).toBe("Crêperie du Port"));
  });
});
