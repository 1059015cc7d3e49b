import { describe, expect, it } from 'vitest';
import { framesName, importablePaths, miniatureBox, naturalOrder, placementFor } from '../../src/library/views/create_steps';
import { currentSeason, fullImageUrl, sheetStart, timeOfDay } from '../../src/library/views/wallpaper_times';
import { sceneIdFromText, sceneItems } from '../../src/library/views/scene_items';
import type { PlacedCharacter } from '../../src/library/store/types';
import { frameFileName, publishMetadata, publishTags, singleFile } from '../../src/library/views/publish_form';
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


describe('turning files into a character', () => {
  it('takes only media files and blobs', () => {
    expect(importablePaths(['/a/notes.txt', '/a/cat.GIF', 'blob:http://x/1', '/a/clip.mp4?x=1', '/a/noext'])).toEqual([
      '/a/cat.GIF',
      'blob:http://x/1',
      '/a/clip.mp4?x=1',
    ]);
  });

  it('orders frames by the numbers in their names and names the animation after the first', () => {
    const picked = Array.from({ length: 12 }, (_, index) => `/f/frame ${12 - index}.png`);
    expect(naturalOrder(picked).slice(0, 3)).toEqual(['/f/frame 1.png', '/f/frame 2.png', '/f/frame 3.png']);
    const cases: [string, string][] = [
      ['/f/walk_01.png', 'walk'],
      ['/f/walk-7.webp', 'walk'],
      ['/f/jump 003.png', 'jump'],
      ['C:\\f\\run2.png', 'run'],
      ['/f/0001.png', 'My animation'],
    ];
    for (const [path, name] of cases) expect(framesName(path, 'My animation')).toBe(name);
  });

  it('places the edge middles on the primary work area and the rest by name', () => {
    const display = { id: 'display-1', workArea: { width: 1440, height: 900 } };
    const cases: [Parameters<typeof placementFor>[0], ReturnType<typeof placementFor>][] = [
      ['left', { position: { x: 40, y: 360 }, displayId: 'display-1' }],
      ['right', { position: { x: 1220, y: 360 }, displayId: 'display-1' }],
      ['top', { position: { x: 630, y: 40 }, displayId: 'display-1' }],
      ['bottom', { position: { x: 630, y: 680 }, displayId: 'display-1' }],
      ['top-left', { position: 'top-left' }],
      ['center', { position: 'center' }],
    ];
    for (const [cell, placement] of cases) expect(placementFor(cell, 180, display)).toEqual(placement);
    expect(placementFor('left', 180, null)).toEqual({ position: 'center' });
  });

  it('draws the miniature box by the picture ratio', () => {
    expect(miniatureBox(180, 2, 0.5)).toEqual({ width: 90, height: 45 });
    expect(miniatureBox(180, 0.5, 0.5)).toEqual({ width: 45, height: 90 });
    expect(miniatureBox(180, null, 0.5)).toEqual({ width: 90, height: 90 });
  });
});

describe('the wallpapers clock', () => {
  const at = (text: string) => new Date(text);

  it('names the time of day and the season of the local clock', () => {
    const times: [string, string][] = [
      ['2026-06-01T04:59:00', 'night'],
      ['2026-06-01T05:00:00', 'dawn'],
      ['2026-06-01T08:00:00', 'day'],
      ['2026-06-01T17:00:00', 'sunset'],
      ['2026-06-01T19:29:00', 'sunset'],
      ['2026-06-01T19:30:00', 'night'],
    ];
    for (const [time, name] of times) expect(timeOfDay(at(time))).toBe(name);
    const seasons: [string, string][] = [
      ['2026-11-10T12:00:00', 'autumn'],
      ['2026-11-11T00:00:00', 'winter'],
      ['2026-02-28T12:00:00', 'winter'],
      ['2026-03-01T12:00:00', 'spring'],
      ['2026-08-31T12:00:00', 'summer'],
      ['2026-09-01T12:00:00', 'autumn'],
    ];
    for (const [day, name] of seasons) expect(currentSeason(at(day))).toBe(name);
  });

  it('finds the full picture behind a thumbnail', () => {
    const cases: [string, string][] = [
      ['https://cdn.x/a/snow-day-thumb.jpg', 'https://cdn.x/a/snow-day.jpg'],
      ['https://cdn.x/a/snow-day-thumb.jpg?v=3', 'https://cdn.x/a/snow-day.jpg?v=3'],
      ['https://cdn.x/a/snow-day-thumb.jpg#x', 'https://cdn.x/a/snow-day.jpg#x'],
      ['https://cdn.x/a-thumb.jpg/b.png', 'https://cdn.x/a-thumb.jpg/b.png'],
    ];
    for (const [thumb, full] of cases) expect(fullImageUrl(thumb)).toBe(full);
  });

  it('opens the sheet on the pick, else cycling at the current or first time', () => {
    const snow = { id: 'snow', times: ['dawn', 'day', 'sunset'] };
    expect(sheetStart(snow, null, 'night')).toEqual({ cycle: true, time: 'dawn' });
    expect(sheetStart(snow, { id: 'snow', time: 'sunset', cycle: false }, 'day')).toEqual({ cycle: false, time: 'sunset' });
    expect(sheetStart(snow, { id: 'snow', time: 'auto', cycle: true }, 'day')).toEqual({ cycle: true, time: 'day' });
    expect(sheetStart(snow, { id: 'lake', time: 'sunset', cycle: false }, 'day')).toEqual({ cycle: true, time: 'day' });
  });
});

describe('scenes', () => {
  const placed = (id: string, origin: string, assetId: string, extra: Record<string, unknown> = {}) =>
    ({ id, source: { assetId, slug: id, name: id, origin }, displayId: 'display-2', x: 480, y: 540, size: 179.6, opacity: 0.8, speed: 1.5, mirror: true, petMode: false, ...extra }) as unknown as PlacedCharacter;
  const displays = [
    { id: 'display-1', primary: true, workArea: { width: 1440, height: 900 } },
    { id: 'display-2', workArea: { width: 1920, height: 1080 } },
  ];

  it('saves the shareable characters as fractions of their display and counts the rest as skipped', () => {
    const { items, skipped } = sceneItems(
      [placed('file', 'local', 'local:1'), placed('pip', 'builtin', 'seed:pip'), placed('gif', 'remote', 'giphy:abc'), placed('far', 'remote', 'a-9', { x: 2400, y: -10, displayId: 'gone' })],
      displays,
    );
    expect(skipped).toBe(2);
    expect(items).toEqual([
      { assetSlug: 'pip', x: 0.25, y: 0.5, size: 180, opacity: 0.8, speed: 1.5, mirror: true, petMode: false },
      // An unknown display falls back to the primary one; positions off it are clamped.
      { assetSlug: 'far', x: 1, y: 0, size: 180, opacity: 0.8, speed: 1.5, mirror: true, petMode: false },
    ]);
    expect(sceneItems([placed('pip', 'builtin', 'seed:pip', { x: 960 })], []).items[0]!.x).toBe(0.5);
  });

  it('takes the scene id from a link or a code', () => {
    const cases: [string, string][] = [
      ['https://tumbleby.app/s/cozy-desk/?ref=share#top', 'cozy-desk'],
      ['  cozy-desk  ', 'cozy-desk'],
      ['tumbleby://scene/cozy-desk', 'cozy-desk'],
      ['https://tumbleby.app/s/cozy-desk///', 'cozy-desk'],
    ];
    for (const [text, id] of cases) expect(sceneIdFromText(text)).toBe(id);
  });
});

describe('publishing an imported character', () => {
  const gif = { id: 'a1', name: 'Cat', path: '/lib/a1.GIF', assetType: 'gif', width: 120, height: 80, motionPreset: null, frames: null, fps: null };

  it('cleans the typed tags', () => {
    expect(publishTags('#Cat, cozy  pixel,,#')).toEqual(['cat', 'cozy', 'pixel']);
    expect(publishTags(Array.from({ length: 12 }, (_, index) => `t${index}`).join(' '))).toHaveLength(10);
    expect(publishTags('x'.repeat(30))).toEqual(['x'.repeat(24)]);
  });

  it('builds the metadata and the file names', () => {
    expect(publishMetadata(gif, { name: '  ', categorySlug: null, tags: '', visibility: 'private' }, 'My character')).toEqual({
      name: 'My character',
      tags: [],
      visibility: 'private',
      transparent: true,
      fps: 12,
      width: 120,
      height: 80,
    });
    const frames = { ...gif, assetType: 'frames', fps: 8, motionPreset: 'none', width: null, height: null };
    expect(publishMetadata(frames, { name: 'Walk', categorySlug: 'animals', tags: 'a', visibility: 'public' }, 'x')).toEqual({
      name: 'Walk', tags: ['a'], visibility: 'public', transparent: true, categorySlug: 'animals', fps: 8,
    });
    expect(frameFileName(0, '/f/a.webp')).toBe('frame-001.webp');
    expect(frameFileName(11, '/f/noext')).toBe('frame-012.png');
    expect(singleFile(gif, 'Kedi Işık Çay!')).toEqual({ name: 'kedi-isik-cay.gif', type: 'image/gif' });
  });
});
