/** The device's switch for spoken announcements of the tables (on when never set). */
import { load, StorageKeys, save } from "@/utils/storage";

export function areAnnouncementsEnabled(): boolean {
  return load<boolean>(StorageKeys.voiceAnnouncementsEnabled) !== false;
}

export function setAnnouncementsEnabled(enabled: boolean): void {
  save(StorageKeys.voiceAnnouncementsEnabled, enabled);
}
