/** The two languages the pages are written in. */
export type Language = 'tr' | 'en';

/** Texts that exist in both languages. */
export interface Texts {
  en: string;
  tr: string;
}

/** English for any language other than Turkish. */
export function pick(texts: Texts, language: string): string {
  return language === 'tr' ? texts.tr : texts.en;
}
