import type { ReactNode } from "react";

/** The session's server store around a screen under test. */
export function ServerTestRoot({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
