/**
 * The desktop host's call facility: the shell's page script puts `invoke` (command, named
 * arguments) → promise on the page's global object before the interface starts. A command that
 * fails rejects with the host's text, a plain string, which is passed on unchanged.
 */
interface HostInternals {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const internals = (globalThis as { __BRUNORA_INTERNALS__?: HostInternals }).__BRUNORA_INTERNALS__;
  if (!internals || typeof internals.invoke !== "function") {
    return Promise.reject("Hôte de bureau non disponible");
  }
  return internals.invoke(command, args) as Promise<T>;
}
