import { describe, expect, it } from 'vitest';
import { weatherSeason } from '../../src/shared/weather';
import { decorated, decorDistance, decorKind, decorLines } from '../../src/stage/scenes/decorations';
import { answerCommand, bubbleTexts, parsePayload, snoozesAtOnce, type BubblePayload } from '../../src/stage/scenes/reminder_bubble';
import { silencePlan, silenceWindow } from '../../src/stage/scenes/silence';
import { backingSize, bitsRoom, flakeCount, flakeLook, mulberry32 } from '../../src/stage/scenes/snow_rules';

const payload = (over: Partial<BubblePayload>): BubblePayload => ({ id: 'r1', kind: 'custom', title: 'Call mum', text: 'At six', snoozeMin: 10, ...over });

describe('reminder bubbles', () => {
  it.each([
    [{ id: 'break:water', kind: 'water', title: 'Water break', text: 'Drink up' }, 'en', { kicker: 'Water break', main: 'Drink up', body: null }],
    [{ kind: 'announce', title: 'New pals', text: 'Say hi' }, 'tr', { kicker: 'Duyuru', main: 'New pals', body: 'Say hi' }],
    [{ id: 'bday:f1', kind: 'birthday', title: 'Ada', text: 'Ada' }, 'en', { kicker: 'Birthday', main: 'Ada', body: null }],
    [{ id: 'pre:r1', title: 'Stand-up', text: '' }, 'en', { kicker: 'Coming up', main: 'Stand-up', body: null }],
    [{ title: '', text: 'Only text' }, 'tr', { kicker: 'Hatırlatıcı', main: 'Only text', body: null }],
  ] as const)('heading and body %#', (over, locale, expected) => {
    expect(bubbleTexts(payload(over), locale)).toEqual(expected);
  });

  it.each([
    [{ kind: 'water' }, 'done', undefined, { command: 'reminder_action', args: { id: 'r1', action: 'done' } }],
    [{ kind: 'water' }, 'snooze', 15, { command: 'reminder_action', args: { id: 'r1', action: 'snooze', minutes: 15 } }],
    [{ id: 'pre:r1' }, 'snooze', undefined, { command: 'reminder_action', args: { id: 'pre:r1', action: 'snooze', minutes: 10 } }],
    [{ kind: 'custom' }, 'missed', undefined, { command: 'reminder_action', args: { id: 'r1', action: 'missed' } }],
    [{ kind: 'announce' }, 'done', undefined, { command: 'announcement_action', args: { id: 'r1', action: 'open' } }],
    [{ kind: 'announce' }, 'snooze', undefined, { command: 'announcement_action', args: { id: 'r1', action: 'dismiss' } }],
    [{ kind: 'announce' }, 'missed', undefined, null],
  ] as const)('answer %#', (over, answer, minutes, expected) => {
    expect(answerCommand(payload(over), answer, minutes)).toEqual(expected);
  });

  it('snoozes announcements, heads-ups and birthday prompts at once, and refuses payloads without id or kind', () => {
    expect([payload({ kind: 'announce' }), payload({ id: 'pre:1' }), payload({ id: 'bday:1', kind: 'birthday' }), payload({ kind: 'eyes' })].map(snoozesAtOnce)).toEqual([
      true,
      true,
      true,
      false,
    ]);
    expect([parsePayload(null), parsePayload({ kind: 'water' }), parsePayload({ id: '', kind: 'water' }), parsePayload('x')]).toEqual([null, null, null, null]);
  });
});

describe('the moment of silence', () => {
  const utc = (text: string) => Date.parse(text);
  it.each([
    ['long before', '2026-03-01T00:00:00Z', { inside: false, waitMs: 3_600_000 }],
    ['just before', '2026-11-10T06:04:59.800Z', { inside: false, waitMs: 500 }],
    ['at the start', '2026-11-10T06:05:00Z', { inside: true, endsIn: 60_000 }],
    ['opened half-way', '2026-11-10T06:05:30Z', { inside: true, endsIn: 30_000 }],
    ['just after: next year', '2026-11-10T06:06:00Z', { inside: false, waitMs: 3_600_000 }],
  ] as const)('%s', (_name, now, plan) => {
    expect(silencePlan(utc(now))).toEqual(plan);
  });

  it('starts at 06:05 UTC whatever the local zone, and moves to next year once over', () => {
    expect(silenceWindow(utc('2026-11-10T06:06:00Z')).start).toBe(utc('2027-11-10T06:05:00Z'));
    expect(silenceWindow(utc('2026-12-31T23:00:00Z')).start).toBe(utc('2027-11-10T06:05:00Z'));
  });
});

describe('weather season', () => {
  it.each([
    ['off', new Date(2026, 11, 20), null],
    ['spring', new Date(2026, 11, 20), 'spring'],
    ['auto', new Date(2026, 10, 10), null],
    ['auto', new Date(2026, 10, 11), 'winter'],
    ['auto', new Date(2027, 1, 28), 'winter'],
    ['auto', new Date(2028, 1, 29), 'winter'],
    ['auto', new Date(2027, 2, 1), null],
    ['auto', new Date(2027, 6, 1), null],
    ['nonsense', new Date(2027, 0, 5), 'winter'],
  ] as const)('%s on %s', (setting, date, season) => {
    expect(weatherSeason(setting, date)).toBe(season);
  });
});

describe('snow', () => {
  it.each([
    [1920, 1080, 340, 340, 1],
    [3840, 2160, 340, 680, 1.15],
    [800, 600, 340, 119, 0.55],
    [3840, 2160, 580, 700, 1.15],
    [0, 1080, 340, 0, 0.55],
  ])('%d×%d at base %d gets %d flakes at scale %d', (w, h, base, count, scale) => {
    expect(flakeCount(w, h, base)).toEqual({ count, scale });
  });

  it('bounds the canvas and the particles', () => {
    expect(backingSize(1920, 1080, 2)).toEqual({ width: 2400, height: 1350, ratio: 1.25 });
    expect(backingSize(0, 10, 1)).toEqual({ width: 1, height: 10, ratio: 1 });
    expect([bitsRoom(0, 800), bitsRoom(650, 100), bitsRoom(700, 5)]).toEqual([700, 50, 0]);
  });

  it('keeps a flake drawn at its own size and opacity, the flakes of a scene sharing a few dozen drawings', () => {
    const random = mulberry32(7);
    const keys = new Set<number>();
    for (let i = 0; i < 340; i++) {
      const q = random();
      const [diameter, opacity] = [2 * (0.7 + 2.2 * q), 0.38 + 0.5 * q];
      const look = flakeLook(q > 0.727, diameter, opacity);
      expect(Math.abs(look.diameter - diameter)).toBeLessThanOrEqual(0.125);
      expect(Math.abs(look.opacity - opacity)).toBeLessThanOrEqual(1 / 128);
      keys.add(look.key);
    }
    expect(keys.size).toBeLessThan(60);
    // Soft and fine drawings of one size and opacity, and neighbouring steps, stay apart.
    expect(flakeLook(true, 4, 0.5).key).not.toBe(flakeLook(false, 4, 0.5).key);
    expect(flakeLook(true, 4, 0.5).key).not.toBe(flakeLook(true, 4.25, 0.5).key);
    expect(flakeLook(true, 4, 0.5).key).not.toBe(flakeLook(true, 4, 0.5 + 1 / 64).key);
  });

  it('draws the same sequence from the same seed', () => {
    const a = mulberry32(42);
    const b = mulberry32(42);
    const first = [a(), a(), a()];
    expect([b(), b(), b()]).toEqual(first);
    expect(first.every((x) => x >= 0 && x < 1)).toBe(true);
    expect(mulberry32(43)()).not.toBe(first[0]);
  });
});

describe('decorations', () => {
  it('knows the nine decorations and nothing else, not even inherited names', () => {
    expect(['kiraz-agaci', 'bonsai', 'torii', 'koinobori', 'tas-fener'].map(decorKind)).toEqual(['tree', 'plant', 'gate', 'streamer', 'lantern']);
    expect([decorKind('blob'), decorKind('constructor'), decorKind(undefined)]).toEqual([null, null, null]);
  });

  it('gives a decoration without behaviours its tags and a resting fall, and leaves one with behaviours alone', () => {
    const bare = { tags: ['decoration'], states: {} };
    expect(decorated(bare, 'tree')).toEqual({
      tags: ['decoration', 'tree'],
      states: {},
      behaviors: [{ type: 'gravity', params: { bounce: 0.15, maxBounces: 1, friction: 2600 } }],
    });
    const busy = { states: {}, behaviors: [{ type: 'wander' }] };
    expect(decorated(busy, 'tree')).toBe(busy);
  });

  it('says evening lines from 18:00 to before 06:00 only for kinds that have them', () => {
    expect(decorLines('lantern', 18, 'en')[0]).toBe('That warms my hands. 🕯️');
    expect(decorLines('lantern', 5, 'en')[0]).toBe('That warms my hands. 🕯️');
    expect(decorLines('lantern', 6, 'en')[0]).toBe('What a cute lantern. 🏮');
    expect(decorLines('gate', 22, 'tr')[0]).toBe('Ne zarif bir kapı. ⛩️');
  });

  const box = (x: number, y = 300) => ({ x, y, width: 100, height: 100 });
  it.each([
    ['overlapping', box(50), 'close'],
    ['200 px apart', box(400), 'close'],
    ['250 px apart', box(450), 'far'],
    ['700 px apart', box(900), null],
    ['on another level', box(150, 340), null],
  ] as const)('a character %s is %s', (_name, decoration, expected) => {
    expect(decorDistance(box(100), decoration)).toBe(expected);
  });
});
