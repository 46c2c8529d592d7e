export const timing = {
  /** Quick animations, in milliseconds. */
  quick: 300,
} as const;

export type Timing = typeof timing;
