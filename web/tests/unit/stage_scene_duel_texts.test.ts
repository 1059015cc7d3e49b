import { describe, expect, it } from 'vitest';
import { actionNote, closedText, kicker, rivalName, roundSummary, themeOf, type Duel } from '../../src/stage/scenes/duel_texts';

const duel = (extra: Partial<Duel> = {}): Duel => ({
  id: 'd-1',
  status: 'active',
  theme: 'rps',
  inviter: false,
  opponent: { id: 'u-1', username: 'ada', displayName: '  Ada  ' },
  rounds: [],
  rev: 1,
  ...extra,
});

describe('duel bubble texts', () => {
  it.each([
    ['round_moved: stale', 'Catching up…', true, false],
    ['already_picked', 'Catching up…', true, false],
    ['duel_over: finished', 'This duel is over.', false, true],
    ['round_not_open: soon', 'The round starts in a moment.', false, false],
    ['duel_busy', 'The other duel has to finish first.', false, false],
    ['network down', 'Couldn’t send, try again.', false, false],
  ])('a refusal "%s" notes "%s"', (error, text, retry, ends) => {
    expect(actionNote(new Error(error), 'en')).toEqual({ text, retry, ends });
  });

  it.each<[Partial<Duel>, string]>([
    [{ status: 'declined' }, 'Ada can’t duel right now.'],
    [{ status: 'cancelled', inviter: true }, 'Invite taken back.'],
    [{ status: 'cancelled', inviter: false }, 'Ada took the invite back.'],
    [{ status: 'cancelled', rounds: [{ mine: 'throw', theirs: 'throw', result: 'draw' }] }, 'The duel was left unfinished.'],
    [{ status: 'expired' }, 'No answer to the invite.'],
  ])('a closed duel %j says "%s"', (extra, text) => {
    expect(closedText(duel(extra), 'en')).toBe(text);
  });

  it('names the rival by display name, then username, then "Rival"', () => {
    expect(rivalName(duel(), 'en')).toBe('Ada');
    expect(rivalName(duel({ opponent: { id: 'u', username: 'ada', displayName: ' ' } }), 'en')).toBe('ada');
    expect(rivalName(duel({ opponent: { id: 'u', username: '', displayName: null } }), 'tr')).toBe('Rakip');
  });

  it('counts the round from the rounds shown, never past three', () => {
    expect(kicker(themeOf('snow'), duel(), 0, 'en')).toBe('❄️ Snowball fight · Round 1/3');
    expect(kicker(themeOf('rps'), duel(), 3, 'tr')).toBe('✊ Taş-Kağıt-Makas · Tur 3/3');
    expect(kicker(themeOf('nope'), duel({ status: 'done' }), 2, 'en')).toBe('✊ Rock-Paper-Scissors');
  });

  it('marks an automatic pick in the round summary', () => {
    expect(roundSummary(themeOf('rps'), { mine: 'throw', theirs: 'tickle', result: 'win', autoMine: true }, 'en')).toBe('✊ Rock – ✌️ Scissors · your round (time ran out)');
    expect(roundSummary(themeOf('rps'), { mine: 'shield', theirs: 'tickle', result: 'lose' }, 'tr')).toBe('✋ Kağıt – ✌️ Makas · tur rakibin');
  });
});
