/** The back-end's public state: its health answer and whether the first administrator may register. */

/** The back-end's health answer (whole body). */
export interface Health {
  timestamp: string;
  [extra: string]: unknown;
}

export interface BootstrapStatus {
  bootstrapEnabled: boolean;
}
