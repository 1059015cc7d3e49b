import { describe, expect, it } from 'vitest';
import { createPatchBatch, speedChoice, type BatchTimers, type Patch } from '../../src/library/views/patch_batch';

/** Timers that run only when the test moves the clock. */
function manualTimers() {
  let now = 0;
  const due: { at: number; run: () => void; id: number }[] = [];
  let next = 0;
  const timers: BatchTimers = {
    set: (run, ms) => {
      const id = ++next;
      due.push({ at: now + ms, run, id });
      return id;
    },
    clear: (handle) => {
      const index = due.findIndex((timer) => timer.id === handle);
      if (index >= 0) due.splice(index, 1);
    },
  };
  const advance = (ms: number) => {
    now += ms;
    for (const timer of due.filter((entry) => entry.at <= now)) {
      due.splice(due.indexOf(timer), 1);
      timer.run();
    }
  };
  return { timers, advance };
}

describe('the patch batch of a placed character', () => {
  it('sends a dragged slider at most once per 70 ms and the final value on release at once', () => {
    const sent: Patch[] = [];
    const clock = manualTimers();
    const batch = createPatchBatch((patch) => sent.push(patch), 70, clock.timers);
    for (let step = 0; step < 10; step++) {
      batch.change({ size: 100 + step * 4 });
      clock.advance(20);
    }
    // 200 ms of dragging: one update for each 70 ms window that ran out, with its newest value.
    expect(sent).toEqual([{ size: 112 }, { size: 128 }]);
    batch.change({ size: 200 }, true);
    expect(sent.at(-1)).toEqual({ size: 200 });
    clock.advance(1000);
    expect(sent).toHaveLength(3);
  });

  it('merges different fields into one patch and lets an immediate change take the pending ones along', () => {
    const sent: Patch[] = [];
    const clock = manualTimers();
    const batch = createPatchBatch((patch) => sent.push(patch), 70, clock.timers);
    batch.change({ opacity: 0.5 });
    batch.change({ size: 96 });
    batch.change({ mirror: true }, true);
    expect(sent).toEqual([{ opacity: 0.5, size: 96, mirror: true }]);
    clock.advance(100);
    batch.flush();
    expect(sent).toHaveLength(1);
  });

  it('shows a stored speed that is not offered as 1', () => {
    const cases: [unknown, number][] = [[0.5, 0.5], [2, 2], [1.25, 1], [undefined, 1], ['2', 1]];
    for (const [stored, shown] of cases) expect(speedChoice(stored)).toBe(shown);
  });
});
