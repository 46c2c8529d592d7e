/**
 * Seating a waiting customer or a booked party: one request starts the table and seats them, so a
 * refused start never loses them and a party already seated (by another till, or by this till's
 * press whose answer was lost) starts nothing.
 */
import { orderTakesTable, type Table } from "@/models/tables";
import { errorText } from "@/services/api/apiErrors";
import { getOrder } from "@/services/api/orderService";
import type { SeatBody, StartSessionBody } from "@/services/api/poolTableService";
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
 * thrown, for the action to tell, once the lists are asked again (the row refused may be gone).
 */
export async function seatParty(
  ctx: TablesScreenContext,
  table: Table,
  party: Party,
  seat: (body: SeatBody) => Promise<unknown>,
): Promise<void> {
  const shiftId = ctx.shiftId;
  try {
    await seat({ tableId: table.id, shiftId, deviceId: ctx.deviceId, ...party });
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
    return orderTakesTable(await getOrder(orderId)) ? "open" : "closed";
  } catch (error) {
    Alert.alert("Erreur", errorText(error, SEAT_FAILURE));
    return null;
  }
}
