import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { dismissTicketText, getTicketText, showTicketText } from "@/utils/ticketTextSheet";
import { TicketTextSheet } from "./TicketTextSheet";

afterEach(() => {
  act(() => dismissTicketText());
  vi.restoreAllMocks();
});

describe("ticket text sheet", () => {
  it("shows the text, copies it and closes", async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(globalThis.navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<TicketTextSheet />);
    act(() => showTicketText("Aucune imprimante — texte du ticket", "=====\nTicket de caisse"));
    expect(screen.getByText(/Ticket de caisse/)).toBeTruthy();
    fireEvent.click(screen.getByText("Copier"));
    await waitFor(() => expect(screen.getByText("Copié ✓")).toBeTruthy());
    expect(writeText).toHaveBeenCalledWith("=====\nTicket de caisse");
    fireEvent.click(screen.getByText("Fermer"));
    expect(getTicketText()).toBeNull();
    expect(screen.queryByText(/Ticket de caisse/)).toBeNull();
  });
});
