/**
 * The sheet that shows a ticket's text when there is no printer and no share sheet, so that the
 * cashier can still copy it and hand it over. One sheet at a time; a new one replaces it.
 */
export interface TicketTextRecord {
  id: number;
  title: string;
  text: string;
}

type Listener = () => void;

let current: TicketTextRecord | null = null;
let counter = 0;
const listeners = new Set<Listener>();

function notify(): void {
  for (const listener of [...listeners]) listener();
}

export function showTicketText(title: string, text: string): void {
  counter += 1;
  current = { id: counter, title, text };
  notify();
}

export function dismissTicketText(): void {
  current = null;
  notify();
}

export function getTicketText(): TicketTextRecord | null {
  return current;
}

export function subscribeTicketText(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
