// Small pieces the friends views share: avatars, the catalogue they draw messengers from, the
// native side's date, and the refresh of a pals error.
import { useEffect, useState } from 'preact/hooks';
import { isApiError } from '../api/client';
import { bridge } from '../bridge/boot';
import { catalogSnapshot, loadCatalog, seedPath } from '../catalog/catalog';
import type { CatalogEntry, CatalogFile } from '../catalog/types';
import { localDate, type CalendarDate } from '../../shared/birthday';
import { DEFAULT_MESSENGER_SLUG } from '../../shared/pals';
import type { Language } from '../../shared/language';
import { nameOf, parseToday, type PalUser } from './pals_rules';

export function useCatalogFile(): CatalogFile | null {
  const [file, setFile] = useState<CatalogFile | null>(catalogSnapshot());
  useEffect(() => {
    if (file) return;
    let gone = false;
    loadCatalog().then((loaded) => !gone && setFile(loaded), () => {});
    return () => {
      gone = true;
    };
  }, []);
  return file;
}

export function messengerEntry(file: CatalogFile | null, slug: string | null | undefined): CatalogEntry | null {
  if (!file) return null;
  const wanted = slug || DEFAULT_MESSENGER_SLUG;
  return file.entries.find((entry) => entry.slug === wanted && entry.kind === 'character') ?? null;
}

export const entryName = (entry: CatalogEntry, locale: Language) => (locale === 'tr' && entry.nameTr ? entry.nameTr : entry.name);
export const spriteOf = (entry: CatalogEntry) => seedPath(entry.file);

/** A person's picture: their own photo, else their messenger's first sprite, else their initial. */
export function PalAvatar(props: { user: PalUser | null | undefined; file: CatalogFile | null; size?: 'small' | 'large' }) {
  const entry = messengerEntry(props.file, props.user?.messengerSlug);
  const cls = `pal-avatar${props.size ? ` ${props.size}` : ''}`;
  if (props.user?.avatarUrl) return <img class={cls} src={props.user.avatarUrl} alt="" />;
  if (entry) return <img class={`${cls} sprite`} src={spriteOf(entry)} alt="" />;
  const letter = Array.from(nameOf(props.user) || '?')[0]!.toLocaleUpperCase();
  return (
    <span class={`${cls} letter`} aria-hidden="true">
      {letter}
    </span>
  );
}

/** Today as the native side counts it (the local date until it answers); asked again on focus. */
export function useNativeToday(): CalendarDate {
  const [today, setToday] = useState<CalendarDate>(() => localDate());
  useEffect(() => {
    let gone = false;
    const ask = () =>
      bridge.birthdayStatus<{ today?: string }>().then(
        (status) => {
          const parsed = parseToday(status?.today);
          if (!gone) setToday(parsed ?? localDate());
        },
        () => {},
      );
    void ask();
    window.addEventListener('focus', ask);
    return () => {
      gone = true;
      window.removeEventListener('focus', ask);
    };
  }, []);
  return today;
}

/** Whether a failure means the friends record should be fetched again. */
export function needsRefresh(failure: unknown): boolean {
  if (!isApiError(failure)) return false;
  return failure.status === 401 || ['not_friends', 'social_disabled', 'social_requires_account'].includes(failure.code);
}

export const atName = (user: PalUser | null | undefined) => (user?.username ? `@${user.username}` : '');
