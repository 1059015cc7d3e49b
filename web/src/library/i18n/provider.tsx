import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useLayoutEffect, useMemo, useState } from 'preact/hooks';
import { applyLanguage } from '../look/document_look';
import type { Language } from '../../shared/language';
import { storeLocale, storedLocale } from './locale';
import { translate, type Params } from './translate';

export interface I18n {
  locale: Language;
  setLocale: (language: Language) => void;
  t: (key: string, params?: Params) => string;
}

const OUTSIDE_PROVIDER: I18n = {
  locale: 'tr',
  setLocale: () => {},
  t: (key, params) => translate('tr', key, params),
};

const I18nContext = createContext<I18n>(OUTSIDE_PROVIDER);

export function I18nProvider(props: {
  initial?: Language;
  onChange?: (language: Language) => void;
  children?: ComponentChildren;
}) {
  const [locale, setCurrent] = useState<Language>(() => props.initial ?? storedLocale());
  const { onChange } = props;

  // Before the browser paints the texts of the new language, so upper-casing and hyphenation
  // never apply another language's rules to them.
  useLayoutEffect(() => applyLanguage(locale), [locale]);

  const setLocale = useCallback(
    (language: Language) => {
      setCurrent(language);
      storeLocale(language);
      onChange?.(language);
    },
    [onChange],
  );

  const value = useMemo<I18n>(
    () => ({ locale, setLocale, t: (key, params) => translate(locale, key, params) }),
    [locale, setLocale],
  );
  return <I18nContext.Provider value={value}>{props.children}</I18nContext.Provider>;
}

export function useI18n(): I18n {
  return useContext(I18nContext);
}
