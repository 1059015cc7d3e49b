import { describe, expect, it } from 'vitest';
import {
  amounts,
  bannerTexts,
  candlesFor,
  digitLayout,
  englishOrdinal,
  fillLine,
  readCelebration,
  showLength,
  thirdWaveLines,
  timetable,
  toastLine,
} from '../../src/stage/scenes/birthday_rules';

describe('the birthday show', () => {
  it.each([
    [undefined, 50_000],
    [0, 50_000],
    [3000, 5000],
    [20_000, 20_000],
    [120_000, 60_000],
    ['long', 50_000],
  ])('lasts %s → %i ms', (given, expected) => {
    expect(showLength(given)).toBe(expected);
  });

  it('reads a payload only with an id, and keeps a missing age and an empty name as none', () => {
    expect(readCelebration({ host: true })).toBeNull();
    expect(readCelebration({ id: 'x', age: null, name: ' ', host: 1 })).toEqual({ id: 'x', age: null, name: null, durationMs: 50_000, host: false });
  });

  it.each([
    [null, { confetti: 60, balloons: 9, fireworks: 0 }],
    [9, { confetti: 60, balloons: 12, fireworks: 0 }],
    [15, { confetti: 66, balloons: 9, fireworks: 0 }],
    [19, { confetti: 48, balloons: 6, fireworks: 4 }],
    [18, { confetti: 72, balloons: 6, fireworks: 7 }],
  ])('age %s has its pieces', (age, expected) => {
    expect(amounts(age, false, false)).toEqual(expected);
  });

  it('halves the pieces on low power and has none under reduced motion', () => {
    expect(amounts(18, true, false)).toEqual({ confetti: 36, balloons: 3, fireworks: 4 });
    expect(amounts(40, false, true)).toEqual({ confetti: 0, balloons: 0, fireworks: 0 });
  });

  it.each([
    ['Happy birthday, {name}! 🎂', 'Ada', null, 'Happy birthday, Ada! 🎂'],
    ['Happy birthday, {name}! 🎂', null, null, 'Happy birthday! 🎂'],
    ['İyi ki doğdun, {name}! 🎂', null, null, 'İyi ki doğdun! 🎂'],
    ['{age}! What a wonderful milestone! 🎉', null, 30, '30! What a wonderful milestone! 🎉'],
    ['You are {age} .', null, null, 'You are.'],
  ])('fills %s', (line, name, age, expected) => {
    expect(fillLine(line, name, age)).toBe(expected);
  });

  it.each([
    [1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [11, '11th'], [12, '12th'], [13, '13th'], [18, '18th'],
    [21, '21st'], [22, '22nd'], [100, '100th'], [101, '101st'], [111, '111th'],
  ])('%i is %s', (n, expected) => {
    expect(englishOrdinal(n)).toBe(expected);
  });

  it.each([
    [18, 'en', 'Happy 18th birthday! 🎉'],
    [18, 'tr', '18. yaşın kutlu olsun! 🎉'],
    [19, 'en', 'Wishing you a year full of health, joy and love 🌟'],
    [11, 'en', "Look how big you've grown! 🎈"],
    [16, 'tr', 'Yeni yaşın efsane olsun! ⚡'],
    [null, 'en', 'Many happy returns! 🎉'],
  ] as const)('age %s in %s has the subtitle %s', (age, locale, subtitle) => {
    expect(bannerTexts(age, 'Ada', locale).subtitle).toBe(subtitle);
  });

  it('says the milestone, the generic or the tier lines in the third wave', () => {
    expect(thirdWaveLines(50, 'en')).toEqual(['{age}! What a wonderful milestone! 🎉']);
    expect(thirdWaveLines(null, 'en')).toEqual(['Many happy returns! 🎉', 'Today is all about you! 🥳']);
    expect(thirdWaveLines(7, 'tr')).toEqual(['Kocaman oldun! 🎈', 'Parti zamanı! 🥳']);
  });

  it.each([
    [9, { kind: 'stick', count: 9 }],
    [12, { kind: 'numeral', digits: ['1', '2'] }],
    [null, { kind: 'stick', count: 3 }],
    [10, { kind: 'stick', count: 10 }],
    [0, { kind: 'stick', count: 1 }],
  ])('age %s gets its candles', (age, expected) => {
    expect(candlesFor(age)).toEqual(expected);
  });

  it('toasts with tea, coffee or a glass', () => {
    expect(toastLine(['idle', 'tea', 'coffee'], 'en')).toBe('Cheers! Tea is on me! 🫖');
    expect(toastLine(['coffee'], 'tr')).toBe('Şerefe! Kahveler benden! ☕');
    expect(toastLine(['toast'], 'en')).toBe('Cheers! 🥂');
  });

  it('plans a 20 s show with a toast and no second confetti, a 15 s show without a toast', () => {
    expect(timetable(20_000)).toMatchObject({ waves: [1500, 16_000], toastAt: 11_500, secondConfettiAt: null, fadeAt: 18_900 });
    expect(timetable(15_000)).toMatchObject({ waves: [1500], toastAt: null, firstConfettiFadeAt: 12_000 });
    expect(timetable(50_000)).toMatchObject({ waves: [1500, 16_000, 31_000], secondConfettiAt: 32_000, firstConfettiFadeAt: 22_000 });
  });

  it('puts a second copy of the golden digits on wide stages only', () => {
    expect(digitLayout(800, 2).starts).toHaveLength(1);
    const wide = digitLayout(1920, 2);
    expect(wide.width).toBe(150);
    expect(wide.starts[1]! + wide.step + wide.width).toBeCloseTo(0.96 * 1920);
  });
});
