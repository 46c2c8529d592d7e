/** The session's providers around a screen under test: a store of its own and the shared data's status. */
import { type RenderOptions, type RenderResult, render } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { PymProvider } from "@/context/PymStatus";
import { SessionQueries } from "@/queries/core";

export function SessionForTests({ children }: { children: ReactNode }) {
  return (
    <PymProvider>
      <SessionQueries session="test">{children}</SessionQueries>
    </PymProvider>
  );
}

/** Renders a screen inside a session of its own (a new, empty store for each render). */
export function renderInSession(
  ui: ReactElement,
  options: Omit<RenderOptions, "wrapper"> = {},
): RenderResult {
  return render(ui, { ...options, wrapper: SessionForTests });
}
