// The vocabulary of friends: emotes, quick phrases and limits.
import { pick, type Texts } from './language';

export const DEFAULT_MESSENGER_SLUG = 'pal';

export const PALS_LIMITS = { nudgeGapSec: 10, maxFriends: 200, retentionDays: 30, inboxWaitMax: 25 } as const;

export const EMOTES: readonly { id: string; emoji: string }[] = [
  { id: 'wave', emoji: '👋' },
  { id: 'heart', emoji: '❤️' },
  { id: 'laugh', emoji: '😂' },
  { id: 'coffee', emoji: '☕' },
  { id: 'party', emoji: '🎉' },
  { id: 'hug', emoji: '🤗' },
  { id: 'thumbs', emoji: '👍' },
  { id: 'wow', emoji: '😮' },
];

export interface Phrase extends Texts {
  id: string;
  emoji: string;
}

export const PHRASE_GROUPS: Readonly<Record<'work' | 'breaks' | 'kind', readonly Phrase[]>> = {
  work: [
    { id: 'meeting', emoji: '📅', en: 'Meeting time — join us!', tr: 'Toplantı var, gel!' },
    { id: 'meeting_started', emoji: '⏰', en: 'The meeting’s started — where are you?', tr: 'Toplantı başladı, neredesin?' },
    { id: 'busy', emoji: '🎧', en: 'Busy right now, talk later.', tr: 'Şu an meşgulüm, sonra konuşalım.' },
    { id: 'brb', emoji: '⏳', en: 'Back in five.', tr: 'Beş dakikaya dönüyorum.' },
    { id: 'call_me', emoji: '📞', en: 'Call me when you’re free?', tr: 'Müsait olunca arar mısın?' },
    { id: 'on_my_way', emoji: '🏃', en: 'On my way!', tr: 'Geliyorum!' },
    { id: 'done', emoji: '✅', en: 'All done — sorted!', tr: 'Tamamdır, hallettim!' },
    { id: 'need_help', emoji: '🙋', en: 'Got a sec? I could use a hand.', tr: 'Bir bakabilir misin? Yardımın lazım.' },
  ],
  breaks: [
    { id: 'coffee', emoji: '☕', en: 'Coffee break?', tr: 'Kahveye çıkalım mı?' },
    { id: 'tea', emoji: '🍵', en: 'Tea break? The pot’s ready.', tr: 'Çay molası? Demlik hazır.' },
    { id: 'lunch', emoji: '🍽️', en: 'Lunch?', tr: 'Öğle yemeğine çıkalım mı?' },
    { id: 'walk_break', emoji: '🚶', en: 'Fancy a quick walk outside?', tr: 'Biraz yürüyüp hava alalım mı?' },
    { id: 'home_time', emoji: '🏠', en: 'Work’s done — home time!', tr: 'Mesai bitti, eve!' },
  ],
  kind: [
    { id: 'thanks', emoji: '🙏', en: 'Thanks so much!', tr: 'Çok teşekkürler!' },
    { id: 'well_done', emoji: '👏', en: 'Great work — well done!', tr: 'Eline sağlık, harika olmuş!' },
    { id: 'good_luck', emoji: '🍀', en: 'Hope it goes smoothly!', tr: 'Kolay gelsin!' },
    { id: 'congrats', emoji: '🎉', en: 'Congrats — so happy for you!', tr: 'Tebrikler, çok sevindim!' },
    { id: 'get_well', emoji: '🌷', en: 'Get well soon!', tr: 'Geçmiş olsun!' },
    { id: 'good_morning', emoji: '☀️', en: 'Good morning!', tr: 'Günaydın!' },
    { id: 'good_night', emoji: '🌙', en: 'Good night — see you tomorrow!', tr: 'İyi geceler, yarın görüşürüz!' },
    { id: 'miss_you', emoji: '💛', en: 'Miss you!', tr: 'Seni özledim!' },
  ],
};

export const PAL_PHRASES: readonly Phrase[] = [...PHRASE_GROUPS.work, ...PHRASE_GROUPS.breaks, ...PHRASE_GROUPS.kind];

const UNKNOWN_PHRASE: Texts = {
  en: 'Sent you a quick message — update Tumbleby to see it.',
  tr: 'Sana hazır bir mesaj gönderdi; görmek için Tumbleby’ı güncelle.',
};

export function lookupPhrase(id: string, language: string): { emoji: string; text: string; known: boolean } {
  const phrase = PAL_PHRASES.find((row) => row.id === id);
  if (!phrase) return { emoji: '💬', text: pick(UNKNOWN_PHRASE, language), known: false };
  return { emoji: phrase.emoji, text: pick(phrase, language), known: true };
}
