// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it } from 'vitest';
import { bannerShown } from '../../src/library/frame/update_banner';
import { badgeText, navLabelKey } from '../../src/library/frame/sidebar';
import { compactNumber, fileSize, relativeTime, shortcutText } from '../../src/library/helpers/format';
import { frameIntervalMs } from '../../src/library/helpers/preview';
import { useAsync, type AsyncData } from '../../src/library/helpers/use_async';
import {
  deviceAuthRetrySec,
  healthRetrySec,
  HISTORY_LIMIT,
  navActive,
  navigateAction,
  popRoute,
  pushRoute,
  viewKeyOf,
} from '../../src/library/routes';
import { toastDuration } from '../../src/library/store/toasts';
import { browseRoute, listQuery } from '../../src/library/views/browse_query';
import { tileRatio } from '../../src/library/views/gifs';
import { greetingKey } from '../../src/library/views/home';
import { petAbilities, isInteractive, joinList } from '../../src/library/views/pet_abilities';
import { VIEWS } from '../../src/library/views/registry';
import type { GifItem } from '../../src/library/catalog/types';
import type { CharacterDefinition } from '../../src/shared/definitions';

describe('routes', () => {
  it('keeps the history at 21 entries and never pushes the current route again', () => {
    let history: readonly string[] = ['home'];
    for (let i = 0; i < 30; i++) history = pushRoute(history, `search:${i}`);
    expect(history).toHaveLength(HISTORY_LIMIT);
    expect(history[HISTORY_LIMIT - 1]).toBe('search:29');
    expect(pushRoute(history, 'search:29')).toBe(history);
    expect(popRoute(['home'])).toEqual(['home']);
    expect(popRoute(['home', 'new'])).toEqual(['home']);
  });

  it.each([
    ['pals:abc', { kind: 'route', route: 'pals:abc' }],
    ['pals:a b', { kind: 'route', route: 'pals' }],
    [`pals:${'x'.repeat(65)}`, { kind: 'route', route: 'pals' }],
    ['plugins', { kind: 'none' }],
    ['search:cats', { kind: 'route', route: 'search:cats' }],
    ['settings:reminders', { kind: 'route', route: 'settings:reminders' }],
    ['wallpapers', { kind: 'route', route: 'wallpapers' }],
    ['replace:o1', { kind: 'replace', id: 'o1' }],
    ['countdown:o2', { kind: 'countdown', id: 'o2' }],
    ['asset:sleepy-cat', { kind: 'asset', slug: 'sleepy-cat' }],
    [' settings', { kind: 'route', route: 'settings' }],
    ['\tsearch:cats \n', { kind: 'route', route: 'search:cats' }],
    ['   ', { kind: 'none' }],
    [null, { kind: 'none' }],
  ])('the requested view %j leads to %j', (view, expected) => {
    expect(navigateAction(view)).toEqual(expected);
  });

  it.each([
    ['home', 'home'],
    ['discover', 'browse'],
    ['tag:dekor', 'browse'],
    ['category:funny', 'browse'],
    ['pals', 'pals'],
    ['pals:abc', 'pals'],
    ['settings:account', 'settings'],
    ['gifs', 'gifs'],
  ])('route %s is drawn by the view %s', (route, key) => {
    expect(viewKeyOf(route)).toBe(key);
    expect(VIEWS[key]).toBeDefined();
  });

  it.each([
    ['discover', 'search:x', true],
    ['discover', 'tag:y', true],
    ['categories', 'category:z', true],
    ['pals', 'pals:abc', true],
    ['settings', 'settings:account', true],
    ['home', 'discover', false],
  ])('the sidebar item %s is lit on %s: %s', (item, route, lit) => expect(navActive(item, route)).toBe(lit));

  it('names its items after the routes', () => {
    expect(navLabelKey('onscreen')).toBe('nav.onScreen');
    expect(navLabelKey('favorites')).toBe('nav.favorites');
    expect([badgeText(99), badgeText(150)]).toEqual(['99', '99+']);
  });

  it('waits 8, 12, 18, 27, 40.5 and then 60 s between failed reachability checks', () => {
    expect([1, 2, 3, 4, 5, 6, 7].map(healthRetrySec)).toEqual([8, 12, 18, 27, 40.5, 60, 60]);
  });

  it('waits 60 s, 300 s and then 1,800 s between failed sign-ins', () => {
    expect([1, 2, 3, 4].map(deviceAuthRetrySec)).toEqual([60, 300, 1800, 1800]);
  });
});

describe('formatting', () => {
  const now = new Date('2026-12-18T10:00:00Z');
  const ago = (seconds: number) => new Date(now.getTime() - seconds * 1000);

  it.each([
    [45, 'just now', 'az önce'],
    [-30, 'just now', 'az önce'],
    [90, '2m ago', '2 dk önce'],
    [59.5 * 60, '1h ago', '1 sa önce'],
    [5 * 3600, '5h ago', '5 sa önce'],
    [3 * 86400, '3d ago', '3 gün önce'],
    [65 * 86400, '2mo ago', '2 ay önce'],
    [800 * 86400, '2y ago', '2 yıl önce'],
  ])('%s seconds ago reads %s / %s', (seconds, en, tr) => {
    expect(relativeTime(ago(seconds), 'en', now)).toBe(en);
    expect(relativeTime(ago(seconds), 'tr', now)).toBe(tr);
  });

  it.each([
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [5_500_000, '5.2 MB'],
  ])('%s bytes read %s', (bytes, text) => expect(fileSize(bytes)).toBe(text));

  it.each([
    ['CommandOrControl+Alt+L', 'Ctrl + Alt + L'],
    ['CmdOrCtrl+Shift+K', 'Ctrl + Shift + K'],
    ['Super+Space', 'Win + Space'],
    ['Control+1', 'Ctrl + 1'],
  ])('the shortcut %s reads %s', (accelerator, text) => expect(shortcutText(accelerator)).toBe(text));

  it('writes compact numbers for the locale', () => {
    expect(compactNumber(1500, 'en')).toBe('1.5K');
    expect(compactNumber(12, 'tr')).toBe('12');
  });

  it.each([
    [4, 'home.greeting.night'],
    [5, 'home.greeting.morning'],
    [12, 'home.greeting.afternoon'],
    [18, 'home.greeting.evening'],
  ])('at %s o’clock the greeting is %s', (hour, key) => expect(greetingKey(hour)).toBe(key));

  it('clamps frame playback to 1..60 frames a second', () => {
    expect(frameIntervalMs(undefined, 1)).toBeCloseTo(1000 / 12);
    expect(frameIntervalMs(120, 1)).toBeCloseTo(1000 / 60);
    expect(frameIntervalMs(1, 0.25)).toBe(1000);
  });

  it('keeps GIF tiles between 0.6 and 2 wide per unit of height', () => {
    const gif = (width: number, height: number) => ({ width, height }) as GifItem;
    expect([tileRatio(gif(100, 400)), tileRatio(gif(400, 100)), tileRatio(gif(150, 100))]).toEqual([0.6, 2, 1.5]);
  });
});

describe('toasts and banners', () => {
  it.each([
    [{ message: 'x', kind: 'info' as const }, 3_500],
    [{ message: 'x', kind: 'success' as const, action: { label: 'Undo', onClick: () => {} } }, 5_500],
    [{ message: 'x', kind: 'error' as const }, 5_000],
    [{ message: 'x', kind: 'success' as const, durationMs: 2_200 }, 2_200],
  ])('toast %# stays %s ms', (toast, ms) => expect(toastDuration(toast)).toBe(ms));

  it.each([
    [null, null, false],
    [{ available: false, version: null }, null, false],
    [{ available: true, version: '0.3.17' }, null, true],
    [{ available: true, version: '0.3.17' }, '0.3.17', false],
    [{ available: true, version: '0.3.18' }, '0.3.17', true],
    [{ available: true, version: '0.3.17', progress: 0 }, '0.3.17', true],
  ])('update %j with %s dismissed shows the banner: %s', (update, dismissed, shown) => {
    expect(bannerShown(update, dismissed)).toBe(shown);
  });
});

describe('browse routes', () => {
  it.each([
    ['trending', { sort: 'trending', page: 1, limit: 24 }],
    ['new', { sort: 'new', page: 1, limit: 24 }],
    ['search:cat', { q: 'cat', sort: 'popular', page: 1, limit: 24 }],
    ['category:funny', { category: 'funny', sort: 'trending', page: 1, limit: 24 }],
    ['tag:dekor', { tag: 'dekor', sort: 'trending', page: 1, limit: 24 }],
    ['discover', { sort: 'trending', page: 1, limit: 24 }],
  ])('%s asks for %j by default', (route, query) => {
    const spec = browseRoute(route, 'en');
    expect(listQuery(spec, { sort: spec.defaultSort, category: null, kind: 'all' }, 1)).toEqual(query);
  });

  it('adds the chosen filters and names the route', () => {
    const spec = browseRoute('discover', 'en');
    expect(listQuery(spec, { sort: 'liked', category: 'cute', kind: 'effect' }, 3)).toEqual({
      sort: 'liked', category: 'cute', kind: 'effect', page: 3, limit: 24,
    });
    expect(browseRoute('category:funny', 'tr').title).toBe('😂 Komik');
    expect(browseRoute('category:unknown-one', 'tr').title).toBe('unknown-one');
    expect(browseRoute('search:kedi', 'tr').title).toBe('“kedi”');
  });
});

describe('pet abilities', () => {
  const definition = (extra: Partial<CharacterDefinition>): CharacterDefinition => ({
    schemaVersion: 1, id: 'c', name: 'C', defaultState: 'idle', baseSize: { width: 1, height: 1 },
    states: { idle: { animation: { type: 'svg', src: 'a' } } }, triggers: [], behaviors: [], ...extra,
  });

  it('lists what a character does in order', () => {
    const pet = definition({
      states: { idle: { animation: { type: 'svg' } }, sleep: { animation: { type: 'svg' } } },
      behaviors: [{ type: 'gravity' }, { type: 'random_walk' }, { type: 'chase', params: { targetTag: 'Kelebek' } }, { type: 'flee', enabled: false }],
      triggers: [{ on: 'idle', state: 'sleep' }, { on: 'click', state: 'idle' }, { on: 'drag_start', state: 'idle' }],
    });
    expect(petAbilities(pet)).toEqual(['walks', 'windows', 'chaseButterflies', 'sleeps', 'clicks', 'drag']);
    expect(isInteractive(pet)).toBe(true);
    expect(isInteractive(definition({}))).toBe(false);
  });

  it('joins the list the locale’s way', () => {
    expect(joinList(['walks', 'naps', 'waves'], 'en')).toBe('walks, naps, and waves');
    expect(joinList(['yürür', 'uyur'], 'tr')).toBe('yürür ve uyur');
  });
});

describe('the async loader', () => {
  it('applies only the newest run and keeps the last data while a new one runs or fails', async () => {
    const resolvers: ((value: string) => void)[] = [];
    const rejecters: ((error: Error) => void)[] = [];
    let seen: AsyncData<string> | null = null;
    function Probe(props: { dep: number }) {
      seen = useAsync(
        () =>
          new Promise<string>((resolve, reject) => {
            resolvers.push(resolve);
            rejecters.push(reject);
          }),
        [props.dep],
      );
      return null;
    }
    // Lets the loader's promise chain settle without any timer.
    const settle = (step: () => void) =>
      act(async () => {
        step();
        for (let i = 0; i < 5; i++) await Promise.resolve();
      });
    const host = document.createElement('div');
    await act(() => render(<Probe dep={1} />, host));
    await act(() => render(<Probe dep={2} />, host));
    await settle(() => resolvers[1]!('second'));
    await settle(() => resolvers[0]!('first'));
    expect([seen!.data, seen!.loading]).toEqual(['second', false]);
    await act(() => seen!.reload());
    expect([seen!.data, seen!.loading]).toEqual(['second', true]);
    await settle(() => rejecters[2]!(new Error('down')));
    expect([seen!.data, (seen!.error as Error).message, seen!.loading]).toEqual(['second', 'down', false]);
    render(null, host);
  });
});
