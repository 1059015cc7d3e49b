// Merges the changes of one placed character so that a dragged slider sends a bounded stream of
// updates: a change waits up to `delayMs` for others to join it, an immediate one goes at once.
export type Patch = Record<string, unknown>;

export interface BatchTimers {
  set: (run: () => void, ms: number) => unknown;
  clear: (handle: unknown) => void;
}

const REAL_TIMERS: BatchTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface PatchBatch {
  change: (patch: Patch, immediate?: boolean) => void;
  /** Sends what is pending now (nothing when nothing is). */
  flush: () => void;
}

export function createPatchBatch(send: (patch: Patch) => void, delayMs = 70, timers: BatchTimers = REAL_TIMERS): PatchBatch {
  let pending: Patch | null = null;
  let timer: unknown = null;
  const flush = () => {
    if (timer !== null) {
      timers.clear(timer);
      timer = null;
    }
    if (!pending) return;
    const patch = pending;
    pending = null;
    send(patch);
  };
  return {
    change: (patch, immediate = false) => {
      pending = { ...pending, ...patch };
      if (immediate) flush();
      else if (timer === null)
        timer = timers.set(() => {
          timer = null;
          flush();
        }, delayMs);
    },
    flush,
  };
}

export const SPEEDS = [0.5, 1, 1.5, 2] as const;

/** The speed choice a stored speed shows as: one of the offered ones, else 1. */
export function speedChoice(speed: unknown): number {
  return SPEEDS.includes(speed as (typeof SPEEDS)[number]) ? (speed as number) : 1;
}
