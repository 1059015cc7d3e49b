export { I18nProvider, useI18n, type I18n } from './provider';
export { storedLocale, LOCALE_STORAGE_KEY } from './locale';
export { translate, LANGUAGE_NAMES, type Params } from './translate';
