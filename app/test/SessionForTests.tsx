/** The session's providers around a screen under test: its shared data as the app gives it. */
import type { ReactNode } from "react";
import { PymProvider } from "@/context/PymContext";

export function SessionForTests({ children }: { children: ReactNode }) {
  return <PymProvider>{children}</PymProvider>;
}
