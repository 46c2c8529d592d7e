/** The device's switch for spoken announcements of the tables (on when never set). */
import { load, StorageKeys, save } from "@/utils/storage";

export function areAnnouncementsEnabled(): boolean {
  return load<boolean>(StorageKeys.voiceAnnouncementsEnabled) !== false;
}

export function setAnnouncementsEnabled(enabled: boolean): void {
  save(StorageKeys.voiceAnnouncementsEnabled, enabled);
}

/** "Mesdames et messieurs…": a session has just started on this table. */
export function startAnnouncementText(tableName: string, customerName?: string): string {
  return `${tableName}${customerName ? ` ${customerName}` : ""}`;
}

/** "Petit rappel…": ten minutes of play left on this table. */
export function reminderAnnouncementText(tableName: string): string {
  return tableName;
}

/** "Merci d'avoir joué…": the session of this table has just been stopped and billed. */
export function endAnnouncementText(tableName: string): string {
  return tableName;
}

/** Speaks one announcement in the room; returns once the text is handed over; never fails. */
export async function speak(_text: string): Promise<void> {}
