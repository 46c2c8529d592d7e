/**
 * Seating a waiting customer or a booked party: the table starts first, and only once it has
 * started does the customer leave the queue (or the booking read as arrived), so a refused start
 * never loses them.
 */

import { newIntentKey } from "@/models/intentKey";
import { orderTakesTable, type Table } from "@/models/tables";
import { errorText } from "@/services/api/apiErrors";
import { getOrder } from "@/services/api/orderService";
import { type StartSessionBody, startTableSession } from "@/services/api/poolTableService";
import { Alert } from "@/utils/Alert";
import { speak, startAnnouncementText } from "@/utils/announcements";
import type { TablesScreenContext } from "./TablesScreen";
import { seatFailureMessage } from "./tablesRules";

export const SEAT_FAILURE = "Impossible de placer et démarrer la session";

export interface Party extends Omit<StartSessionBody, "shiftId" | "deviceId"> {
  customerName: string;
}

/**
 * Starts `table` for `party`, then marks them seated. A start refused because this till's shift
 * is gone lets the shift go and shows the opening; any other refusal of the start is thrown, for
 * the action to tell. A seating that fails after the start says what is left to do by hand (the
 * table runs: that is no refusal of the action).
 */
export async function startThenSeat(
  ctx: TablesScreenContext,
  table: Table,
  party: Party,
  markSeated: () => Promise<unknown>,
  kind: "queue" | "reservation",
): Promise<void> {
  const shiftId = ctx.shiftId;
  try {
    await startTableSession(
      table.id,
      { shiftId, deviceId: ctx.deviceId, ...party },
      newIntentKey("table-start"),
    );
  } catch (error) {
    if (!ctx.shiftGone(error, shiftId)) throw error;
    return;
  }
  ctx.reload();
  void speak(startAnnouncementText(table.name, party.customerName));
  try {
    await markSeated();
  } catch (error) {
    Alert.alert(
      "Erreur",
      seatFailureMessage(errorText(error, "Impossible de mettre à jour la file d'attente"), {
        kind,
        name: party.customerName,
        tableName: table.name,
      }),
    );
    return;
  }
  ctx.reload();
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
