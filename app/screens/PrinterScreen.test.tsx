import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { PrinterRecord } from "@/models/printer";
import { renderInSession } from "@/queries/core/coreTesting";
import { loadPrinterConfig, savePrinterConfig } from "@/services/printer/printerStorage";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { resetHostBridgeForTests } from "@/utils/hostPrinterBridge";
import { clear, loadString, StorageKeys, save } from "@/utils/storage";
import { PrinterScreen, printerDetail, testFailureAlert } from "./PrinterScreen";

const g = globalThis as Record<string, unknown>;

beforeEach(() => {
  clear();
  if (getCurrent()) act(() => dismissAlert());
});
afterEach(() => {
  delete g.__BRUNORA_HOST__;
  delete g.__BRUNORA_INTERNALS__;
});

const storedPrinters = () =>
  JSON.parse(loadString(StorageKeys.printerStore) ?? "{}").printers as PrinterRecord[];

describe("printer screen", () => {
  it("adds a network printer; a port that is no port becomes 9100 and the first printer is the default", async () => {
    renderInSession(<PrinterScreen />);
    fireEvent.click(screen.getByText("+ Ajouter"));
    fireEvent.click(screen.getByTestId("printer-type-NET"));
    fireEvent.change(screen.getByTestId("printer-host"), { target: { value: " 192.168.1.50 " } });
    fireEvent.change(screen.getByTestId("printer-port"), { target: { value: "abc" } });
    fireEvent.click(screen.getByText("Ajouter"));
    expect(getCurrent()?.message).toBe("Donnez un nom à l'imprimante");
    act(() => dismissAlert());
    fireEvent.change(screen.getByTestId("printer-name"), { target: { value: " Bar " } });
    fireEvent.click(screen.getByText("Ajouter"));
    await waitFor(() => expect(screen.getByText("192.168.1.50:9100 · 80mm")).toBeTruthy());
    expect(screen.getByText("★ Par défaut")).toBeTruthy();
    expect(storedPrinters()).toMatchObject([
      { name: "Bar", type: "NET", host: "192.168.1.50", port: 9100, widthMM: 80 },
    ]);
  });

  it("adds a spooler queue and a USB device found by the host", async () => {
    g.__BRUNORA_HOST__ = true;
    g.__BRUNORA_INTERNALS__ = {
      invoke: async (command: string) =>
        ({
          get_platform: "windows",
          list_windows_printers: [{ name: "Caisse" }],
          list_usb_printers: [{ vendor_id: 1046, product_id: 20497, name: "POS-80" }],
        })[command],
    };
    renderInSession(<PrinterScreen />);
    for (const row of ["Caisse", "POS-80"]) {
      fireEvent.click(screen.getByText("+ Ajouter"));
      fireEvent.click(screen.getByTestId("printer-type-USB"));
      fireEvent.click(await screen.findByText(row));
      expect((screen.getByTestId("printer-name") as HTMLInputElement).value).toBe(row);
      fireEvent.click(screen.getByText("Ajouter"));
      await screen.findByText("Imprimantes");
    }
    // The list shows a saved printer once its save has gone through.
    expect(await screen.findByText("Caisse · 80mm")).toBeTruthy();
    expect(await screen.findByText("VID:1046 PID:20497 · 80mm")).toBeTruthy();
    expect(storedPrinters().map(({ id, ...rest }) => rest)).toEqual([
      { name: "Caisse", type: "USB", widthMM: 80, windowsPrinterName: "Caisse" },
      { name: "POS-80", type: "USB", widthMM: 80, vendorId: "1046", productId: "20497" },
    ]);
  });

  it("Bluetooth asks for another build, named by the project's own command", () => {
    renderInSession(<PrinterScreen />);
    fireEvent.click(screen.getByText("+ Ajouter"));
    fireEvent.click(screen.getByTestId("printer-type-BT"));
    expect(getCurrent()).toMatchObject({
      title: "Rebuild requis",
      message: "Le module Bluetooth nécessite un rebuild natif.\n\nmake run",
    });
    expect(screen.getByText("Type de connexion")).toBeTruthy();
  });

  it("an edit stores only its key over what is stored now", () => {
    renderInSession(<PrinterScreen />);
    // The settings screen switches automatic printing on while this screen is open.
    savePrinterConfig({ ...loadPrinterConfig(), enabled: true, printKitchen: true });
    fireEvent.change(screen.getByPlaceholderText("Slogan, adresse, horaires…"), {
      target: { value: "Ouvert 7j/7" },
    });
    expect(loadPrinterConfig()).toMatchObject({
      enabled: true,
      printKitchen: true,
      headerText: "Ouvert 7j/7",
    });
  });

  it("a test print to a network printer fails with the route's text", async () => {
    save(StorageKeys.printerStore, {
      printers: [{ id: "1", name: "Bar", type: "NET", widthMM: 80, host: "10.0.0.2", port: 9100 }],
      defaultId: "1",
    });
    renderInSession(<PrinterScreen />);
    fireEvent.click(await screen.findByText("🖨️ Tester"));
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Erreur impression",
        message: "Module NET non disponible — rebuild requis",
      }),
    );
  });
});

describe("the printer screen's host calls held back or failed", () => {
  /** The host answers each command with `answer` (a held or a failing promise for the test's own). */
  function host(answer: (command: string) => Promise<unknown>) {
    const calls: string[] = [];
    resetHostBridgeForTests();
    g.__BRUNORA_HOST__ = true;
    g.__BRUNORA_INTERNALS__ = {
      invoke: (command: string) => {
        calls.push(command);
        return command === "get_platform" ? Promise.resolve("linux") : answer(command);
      },
    };
    return calls;
  }

  it("a failed scan says why with Réessayer, never as no device found, and Réessayer scans again", async () => {
    let refuse = true;
    const calls = host(async () => {
      if (refuse) throw "Accès USB refusé par le système";
      return [{ vendor_id: 1046, product_id: 20497, name: "POS-80" }];
    });
    renderInSession(<PrinterScreen />);
    fireEvent.click(screen.getByText("+ Ajouter"));
    fireEvent.click(screen.getByTestId("printer-type-USB"));
    const failure = await screen.findByTestId("printer-scan-list-failure");
    expect(failure.textContent).toContain(
      "Recherche des périphériques impossible : Accès USB refusé par le système",
    );
    expect(screen.queryByText(/Aucun périphérique USB détecté/u)).toBeNull();
    expect(getCurrent()).toBeNull();
    refuse = false;
    fireEvent.click(screen.getByText("Réessayer"));
    expect(await screen.findByText("POS-80")).toBeTruthy();
    expect(screen.queryByTestId("printer-scan-list-failure")).toBeNull();
    expect(calls.filter((c) => c === "list_usb_printers")).toHaveLength(2);
  });

  it("a test print held back keeps its printer's button busy through a close and a reopen; a press sends nothing", async () => {
    save(StorageKeys.printerStore, {
      printers: [
        { id: "1", name: "Comptoir", type: "USB", widthMM: 80, vendorId: "1046", productId: "20497" },
      ],
      defaultId: "1",
    });
    let print = () => {};
    const calls = host(
      (command) =>
        new Promise((resolve) => {
          if (command === "usb_print_raw") print = () => resolve(null);
          else resolve([]);
        }),
    );
    const view = renderInSession(<PrinterScreen />);
    const button = () => screen.getByRole("button", { name: "Tester Comptoir" });
    fireEvent.click(button());
    await waitFor(() => expect(calls).toContain("usb_print_raw"));
    expect(button().getAttribute("aria-busy")).toBe("true");

    view.show(null);
    view.show(<PrinterScreen />);
    expect(button().getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button());
    await act(async () => {});
    expect(calls.filter((c) => c === "usb_print_raw")).toHaveLength(1);

    await act(async () => print());
    await waitFor(() => expect(button().getAttribute("aria-busy")).toBe("false"));
  });
});

describe("printer screen texts", () => {
  it.each([
    { printer: { type: "USB", windowsPrinterName: "Caisse", widthMM: 80 }, line: "Caisse · 80mm" },
    {
      printer: { type: "USB", vendorId: "1046", productId: "20497", widthMM: 58 },
      line: "VID:1046 PID:20497 · 58mm",
    },
    { printer: { type: "NET", host: "10.0.0.2", widthMM: 80 }, line: "10.0.0.2:9100 · 80mm" },
    {
      printer: { type: "BT", macAddress: "00:11:22:33:44:55", widthMM: 58 },
      line: "00:11:22:33:44:55 · 58mm",
    },
  ])("detail line $line", ({ printer, line }) => {
    expect(printerDetail({ id: "1", name: "x", ...printer } as PrinterRecord)).toBe(line);
  });

  it.each([
    {
      failure: "USB failed to connected",
      alert: ["Connexion échouée", "Débranchez et rebranchez le câble USB-OTG, puis réessayez."],
    },
    {
      failure: new Error("printer not initialized"),
      alert: ["Connexion échouée", "Débranchez et rebranchez le câble USB-OTG, puis réessayez."],
    },
    {
      failure: "Échec de l'envoi des données au spooler d'impression",
      alert: ["Erreur impression", "Échec de l'envoi des données au spooler d'impression"],
    },
    { failure: new Error(""), alert: ["Erreur impression", "Connexion échouée"] },
  ])("a failed test print: $failure", ({ failure, alert }) => {
    expect(testFailureAlert(failure)).toEqual(alert);
  });
});
