import { createContext, type ReactNode, useCallback, useContext, useEffect, useRef, useState } from "react";
import type { Device } from "@/models/device";
import { isOpenShift, type Shift, UNKNOWN_DEVICE_TEXT } from "@/models/shift";
import type { Store } from "@/models/store";
import { errorText, type ServerQuery, useSessionClient } from "@/queries/core";
import { activeShiftQuery, myStoresQuery } from "@/queries/shifts";
import { registerDevice } from "@/services/api/shiftService";
import { loadString, parseRecord, StorageKeys, saveString } from "@/utils/storage";
import { useStableRecord } from "@/utils/useStableRecord";

/** The name every registration of this till sends. */
export const DEVICE_NAME = "Caisse iOS";

export interface PosContextValue {
  device: Device | null;
  activeShift: Shift | null;
  activeStore: Store | null;
  accessibleStores: Store[];
  isDeviceReady: boolean;
  setDevice: (device: Device | null) => void;
  setActiveShift: (shift: Shift | null) => void;
  setActiveStore: (store: Store | null) => void;
  clearActiveStore: () => void;
  initDevice: (storeId: string) => Promise<Device>;
  refreshActiveShift: (deviceId: string) => Promise<void>;
  loadAccessibleStores: () => Promise<Store[]>;
  /** As `loadAccessibleStores`, but a failure reaches the caller (the store gate shows it). */
  reloadAccessibleStores: () => Promise<Store[]>;
}

const PosContext = createContext<PosContextValue | null>(null);

/** A stored JSON record, or null when the key is empty, absent or not a JSON object. */
function readRecord<T>(key: string): T | null {
  return parseRecord<T>(loadString(key));
}

function writeRecord(key: string, value: object | null): void {
  saveString(key, value ? JSON.stringify(value) : "");
}

/**
 * This machine's device key: the stored one, else a new "web-<ms>-<base36>" key that is stored at
 * once so every later registration sends the same key. (The web view offers no application id.)
 */
export function takeDeviceKey(): string {
  const stored = loadString(StorageKeys.posDeviceKey);
  if (stored) return stored;
  const key = `web-${Date.now()}-${Math.random().toString(36).slice(2)}`;
  saveString(StorageKeys.posDeviceKey, key);
  return key;
}

export function restoreDevice(): Device | null {
  const device = readRecord<Device>(StorageKeys.posDevice);
  return device && typeof device.id === "string" ? device : null;
}

export function restoreShift(): Shift | null {
  const shift = readRecord<Shift>(StorageKeys.posActiveShift);
  return isOpenShift(shift) ? shift : null;
}

export function restoreStore(): Store | null {
  const store = readRecord<Store>(StorageKeys.posActiveStore);
  return store && typeof store.id === "string" ? store : null;
}

export function PosProvider({ children }: { children: ReactNode }) {
  const [device, setDeviceState] = useState<Device | null>(restoreDevice);
  const [activeShift, setShiftState] = useState<Shift | null>(restoreShift);
  const [activeStore, setStoreState] = useState<Store | null>(restoreStore);
  const [accessibleStores, setAccessibleStores] = useState<Store[]>([]);
  // The active shift and the stores are asked afresh through the session's store, under their keys.
  const { queryClient } = useSessionClient();
  const ask = useCallback(
    <T,>(query: ServerQuery<T>) => queryClient.fetchQuery<T>({ queryKey: query.key, queryFn: query.load }),
    [queryClient],
  );

  const setDevice = useCallback((next: Device | null) => {
    setDeviceState(next);
    writeRecord(StorageKeys.posDevice, next);
  }, []);

  const setActiveShift = useCallback(
    (next: Shift | null) => {
      setShiftState(next);
      writeRecord(StorageKeys.posActiveShift, next);
      // A shift closed or let go is no longer this till's active shift, in the store either: the
      // opening screen never adopts the shift just closed.
      if (next === null)
        queryClient.setQueriesData<Shift | null>({ queryKey: ["shifts", "active"] }, (held) =>
          isOpenShift(held) ? null : held,
        );
    },
    [queryClient],
  );

  const setActiveStore = useCallback((next: Store | null) => {
    setStoreState(next);
    writeRecord(StorageKeys.posActiveStore, next);
  }, []);

  const clearActiveStore = useCallback(() => setActiveStore(null), [setActiveStore]);

  const initDevice = useCallback(
    async (storeId: string) => {
      const registered = await registerDevice({ deviceKey: takeDeviceKey(), storeId, name: DEVICE_NAME });
      setDevice(registered);
      return registered;
    },
    [setDevice],
  );

  const refreshActiveShift = useCallback(
    async (deviceId: string) => {
      const shift = await ask(activeShiftQuery(deviceId));
      setActiveShift(isOpenShift(shift) ? shift : null);
    },
    [ask, setActiveShift],
  );

  const reloadAccessibleStores = useCallback(async () => {
    const stores = await ask(myStoresQuery());
    setAccessibleStores(stores);
    return stores;
  }, [ask]);

  const loadAccessibleStores = useCallback(
    () => reloadAccessibleStores().catch((): Store[] => []),
    [reloadAccessibleStores],
  );

  // Once, right after the first render (`device` is still the restored one): ask the back-end
  // whether the restored shift is still open.
  const checked = useRef(false);
  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    if (!device) {
      setActiveShift(null);
      return;
    }
    refreshActiveShift(device.id).catch((error: unknown) => {
      // A device the back-end does not know (another organisation, or its data reset) is dropped
      // with its shift, so the next opening registers this machine again. An unreachable
      // back-end keeps the restored shift.
      if (errorText(error, "") !== UNKNOWN_DEVICE_TEXT) return;
      setDevice(null);
      setActiveShift(null);
    });
  }, [device, refreshActiveShift, setActiveShift, setDevice]);

  const value = useStableRecord<PosContextValue>({
    device,
    activeShift,
    activeStore,
    accessibleStores,
    isDeviceReady: device !== null,
    setDevice,
    setActiveShift,
    setActiveStore,
    clearActiveStore,
    initDevice,
    refreshActiveShift,
    loadAccessibleStores,
    reloadAccessibleStores,
  });

  return <PosContext.Provider value={value}>{children}</PosContext.Provider>;
}

export function usePos(): PosContextValue {
  const value = useContext(PosContext);
  if (!value) throw new Error("usePos must be used inside PosProvider");
  return value;
}
