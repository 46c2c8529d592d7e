/** The session's providers around a screen under test: a store of its own and the shared data's status. */
import type { ReactNode } from "react";
import { PymProvider } from "@/context/PymStatus";
import { SessionQueries } from "@/queries/core";

export function SessionForTests({ children }: { children: ReactNode }) {
  return (
    <PymProvider>
      <SessionQueries session="test">{children}</SessionQueries>
    </PymProvider>
  );
}
