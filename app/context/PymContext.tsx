/**
 * Shared data of the organisation: settings, menu, option groups and, for administrators, accounts
 * and loyalty figures; plus the public menu and the back-end's health for everybody. Loaded once
 * per sign-in and again on request.
 */
import {
  createContext,
  type PropsWithChildren,
  useCallback,
  useContext,
  useEffect,
  useRef,
  useState,
} from "react";
import { hasFeature, type User } from "@/models/auth";
import type { Category, ModifierGroup } from "@/models/catalogue";
import type { Config, LoyaltyHistory, LoyaltyStats } from "@/models/config";
import type { Health } from "@/models/health";
import type { Customer } from "@/models/loyalty";
import { errorText } from "@/services/api/apiErrors";
import { getHealth, getPublicMenu } from "@/services/api/publicService";
import { setBrandName } from "@/utils/brand";
import { loadString, StorageKeys, storage } from "@/utils/storage";
import { useStableRecord } from "@/utils/useStableRecord";
import { useAuth } from "./AuthContext";
import { parseUser } from "./session";

export interface PymContextValue {
  statusMessage: string;
  health: Health | null;
  menu: Category[];
  modifierGroups: ModifierGroup[];
  config: Config | null;
  customers: Customer[];
  users: User[];
  history: LoyaltyHistory | null;
  stats: LoyaltyStats | null;
  refreshPublicData: () => Promise<void>;
  refreshPrivateData: () => Promise<void>;
}

export const INITIAL_STATUS = "Mobile console ready.";

const PymContext = createContext<PymContextValue | null>(null);

/** The key of a signed-in session: its user's id and role. */
function sessionKeyOf(user: User | null): string {
  return `in:${user?.id ?? ""}:${user?.role ?? ""}`;
}

/** Who the stored session belongs to, read straight from storage. */
function storedSessionKey(): string {
  if (!loadString(StorageKeys.authToken)) return "out";
  return sessionKeyOf(parseUser(loadString(StorageKeys.currentUser)));
}

export function PymProvider({ children }: PropsWithChildren) {
  const { isAuthenticated, currentUser, organization } = useAuth();
  const [statusMessage, setStatusMessage] = useState(INITIAL_STATUS);
  const [health, setHealth] = useState<Health | null>(null);
  const [menu, setMenu] = useState<Category[]>([]);
  const [modifierGroups, setModifierGroups] = useState<ModifierGroup[]>([]);
  const [config, setConfig] = useState<Config | null>(null);
  const [customers, setCustomers] = useState<Customer[]>([]);
  const [users, setUsers] = useState<User[]>([]);
  const [history, setHistory] = useState<LoyaltyHistory | null>(null);
  const [stats, setStats] = useState<LoyaltyStats | null>(null);

  const role = isAuthenticated ? currentUser?.role : undefined;
  const sessionKey = isAuthenticated ? sessionKeyOf(currentUser) : "out";

  // Session epochs. Every sign-in, logout or change of user opens a new session epoch; a sign-in
  // (or a change to another signed-in user) also a new sign-in epoch. A private load's answers are
  // applied only within the session epoch it started in, a public load's only within its sign-in
  // epoch: the data of a previous session never comes back after a newer sign-in or logout, and a
  // public menu never replaces the organisation's menu. Changes are seen both in storage (at once)
  // and in the session's resolution.
  const epochs = useRef({ session: 0, signIn: 0 });
  const openEpoch = useCallback((key: string) => {
    epochs.current.session += 1;
    if (key !== "out") epochs.current.signIn += 1;
  }, []);

  useEffect(() => {
    let last = storedSessionKey();
    const onChange = () => {
      const next = storedSessionKey();
      if (next === last) return;
      last = next;
      openEpoch(next);
    };
    const unsubscribe = [
      storage.subscribe(StorageKeys.authToken, onChange),
      storage.subscribe(StorageKeys.currentUser, onChange),
    ];
    return () => {
      for (const stop of unsubscribe) stop();
    };
  }, [openEpoch]);

  const sameSession = useCallback(() => {
    const started = epochs.current.session;
    return () => epochs.current.session === started;
  }, []);
  const sameSignIn = useCallback(() => {
    const started = epochs.current.signIn;
    return () => epochs.current.signIn === started;
  }, []);

  const refreshPublicData = useCallback(async () => {
    const current = sameSignIn();
    try {
      const [nextHealth, publicMenu] = await Promise.all([getHealth(), getPublicMenu()]);
      if (!current()) return;
      setHealth(nextHealth);
      setMenu(publicMenu ?? []);
      setStatusMessage("Public menu and health loaded.");
    } catch (error) {
      if (current()) setStatusMessage(errorText(error, "Unable to load public data"));
    }
  }, [sameSignIn]);

  const refreshPrivateData = useCallback(async () => {
    if (!isAuthenticated || role === "SUPER_ADMIN") {
      setConfig(null);
      setCustomers([]);
      setUsers([]);
      setHistory(null);
      setStats(null);
      return;
    }
    const current = sameSession();
    const loyalty = hasFeature(organization, "loyalty");
    try {
      // The organisation's requests arrive with the first sign-in, not with the start-up.
      const { getConfig, getHistory, getMenu, getStats, listCustomers, listModifierGroups, listUsers } =
        await import("@/services/api/pymService");
      const [nextMenu, nextConfig, nextCustomers, groups] = await Promise.all([
        getMenu(),
        getConfig(),
        loyalty ? listCustomers() : Promise.resolve([] as Customer[]),
        listModifierGroups(),
      ]);
      if (!current()) return;
      setMenu(nextMenu ?? []);
      setConfig(nextConfig ?? null);
      setBrandName(nextConfig?.restaurantName);
      setCustomers(nextCustomers ?? []);
      setModifierGroups(groups ?? []);

      if (role === "ADMIN") {
        const [nextUsers, nextHistory, nextStats] = await Promise.all([
          listUsers(),
          loyalty ? getHistory() : Promise.resolve(null),
          loyalty ? getStats() : Promise.resolve(null),
        ]);
        if (!current()) return;
        setUsers(nextUsers ?? []);
        setHistory(nextHistory ?? null);
        setStats(nextStats ?? null);
      } else {
        setUsers([]);
        setHistory(null);
        setStats(null);
      }
      setStatusMessage(`Private dashboard loaded for ${role ?? "user"}.`);
    } catch (error) {
      if (!current()) return;
      setStatusMessage(errorText(error, "Unable to load private data"));
      setModifierGroups([]);
    }
  }, [isAuthenticated, role, organization, sameSession]);

  // Once at mount: the public load.
  // biome-ignore lint/correctness/useExhaustiveDependencies: runs at mount only
  useEffect(() => {
    void refreshPublicData();
  }, []);

  // At every change of the signed-in flag or the user: a guest gets the public load and the
  // clearing of the private data; a signed-in user the private load.
  const previousKey = useRef<string | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: keyed on the session only
  useEffect(() => {
    if (previousKey.current !== null && previousKey.current !== sessionKey) openEpoch(sessionKey);
    previousKey.current = sessionKey;
    if (sessionKey === "out") {
      void refreshPublicData();
      void refreshPrivateData();
    } else {
      void refreshPrivateData();
    }
  }, [sessionKey]);

  const value = useStableRecord<PymContextValue>({
    statusMessage,
    health,
    menu,
    modifierGroups,
    config,
    customers,
    users,
    history,
    stats,
    refreshPublicData,
    refreshPrivateData,
  });

  return <PymContext.Provider value={value}>{children}</PymContext.Provider>;
}

export function usePym(): PymContextValue {
  const value = useContext(PymContext);
  if (!value) throw new Error("usePym must be used within a PymProvider");
  return value;
}
