/**
 * The outcome of the last reload of the organisation's data, shown on the profile screen: the one
 * thing the shared data provider still holds itself (the data lives in the session's store). Kept
 * apart from `usePym` so that the start-up loads nothing of the store.
 */
import { createContext, type PropsWithChildren, useMemo, useState } from "react";

export const INITIAL_STATUS = "Mobile console ready.";

export interface PymStatus {
  statusMessage: string;
  setStatusMessage: (message: string) => void;
}

export const PymStatusContext = createContext<PymStatus | null>(null);

export function PymProvider({ children }: PropsWithChildren) {
  const [statusMessage, setStatusMessage] = useState(INITIAL_STATUS);
  const value = useMemo(() => ({ statusMessage, setStatusMessage }), [statusMessage]);
  return <PymStatusContext.Provider value={value}>{children}</PymStatusContext.Provider>;
}
