import type { ReactNode } from "react";
import { SessionQueries } from "@/queries/core";

/** The session's server store around a screen under test. */
export function ServerTestRoot({ children }: { children: ReactNode }) {
  return <SessionQueries session="test">{children}</SessionQueries>;
}
