import { StorageKeys, saveString } from "@/utils/storage";

/** The till as a cashier left it: the store Analakely, the counter's device, a shift open since 8:00. */
export function seedOpenTill() {
  saveString(StorageKeys.posActiveStore, JSON.stringify({ id: "s1", name: "Analakely", isActive: true }));
  saveString(StorageKeys.posDevice, JSON.stringify({ id: "d1", name: "Caisse comptoir" }));
  saveString(
    StorageKeys.posActiveShift,
    JSON.stringify({ id: "sh1", status: "OPEN", openingCash: 0, openedAt: "2026-12-16T08:00:00Z" }),
  );
}
