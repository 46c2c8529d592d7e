/**
 * A queue of requests in front of the page's connections: `enter` resolves once one of `limit`
 * places is free, with the function that frees it. A request marked `first` (the session's renewal,
 * which every waiting 401 needs) goes before the ones still waiting.
 */
export class RequestGate {
  private free: number;
  private readonly waiting: (() => void)[] = [];

  constructor(limit: number) {
    this.free = Math.max(1, limit);
  }

  async enter(first = false): Promise<() => void> {
    if (this.free > 0) this.free--;
    else
      await new Promise<void>((resolve) =>
        first ? this.waiting.unshift(resolve) : this.waiting.push(resolve),
      );
    let left = false;
    return () => {
      if (left) return;
      left = true;
      const next = this.waiting.shift();
      if (next) next();
      else this.free++;
    };
  }
}
