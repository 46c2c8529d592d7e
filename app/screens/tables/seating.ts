/**
 * Seating a waiting customer or a booked party: one request starts the table and seats them, so a
 * refused start never loses them and a party already seated (by another till, or by this till's
 * press whose answer was lost) starts nothing.
 */
import { orderTakesTable, type Table } from "@/models/tables";
import { errorText } from "@/queries/core";
import { readLinkedOrder, type StartSessionBody } from "@/queries/tables";
import { Alert } from "@/utils/Alert";
import { speak, startAnnouncementText } from "@/utils/announcements";
import type { TablesScreenContext } from "./TablesScreen";

export const SEAT_FAILURE = "Impossible de placer et démarrer la session";

export interface Party extends Omit<StartSessionBody, "shiftId" | "deviceId"> {
  customerName: string;
}

/**
 * Starts `table` for `party` and marks them seated, in the one request `seat`. A start refused
 * because this till's shift is gone lets the shift go and shows the opening; any other refusal is
 * thrown, for the action to tell, once the lists are asked again (the row refused may be gone). A
 * lost attempt read back as recorded was told by its intent: nothing more is sent or said.
 */
export async function seatParty(
  ctx: TablesScreenContext,
  table: Table,
  party: Party,
  seat: (tableId: string, body: StartSessionBody) => Promise<unknown>,
): Promise<void> {
  const shiftId = ctx.shiftId;
  try {
    // Nothing comes back when a lost attempt was read back as recorded: that was told already.
    if ((await seat(table.id, { shiftId, deviceId: ctx.deviceId, ...party })) === undefined) return;
  } catch (error) {
    if (ctx.shiftGone(error, shiftId)) return;
    ctx.reload();
    throw error;
  }
  ctx.reload();
  void speak(startAnnouncementText(table.name, party.customerName));
}

/**
 * The linked order of a waiting customer, judged as the start judges it: "open" when it can take
 * the table's time, "closed" when it cannot, null when it could not be read (already told).
 */
export async function linkedOrderState(orderId: string): Promise<"open" | "closed" | null> {
  try {
    return orderTakesTable(await readLinkedOrder(orderId)) ? "open" : "closed";
  } catch (error) {
    Alert.alert("Erreur", errorText(error, SEAT_FAILURE));
    return null;
  }
}
