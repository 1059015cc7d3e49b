// The search box of the top bar, with suggestions from the web service or the catalogue.
import { useEffect, useRef, useState } from 'preact/hooks';
import { fileUrl } from '../bridge/boot';
import { catalogSuggest, withOfflineFallback } from '../catalog/catalog';
import type { AssetSummary, AssetTag } from '../catalog/types';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';

const SUGGEST_DELAY_MS = 180;
const CLOSE_DELAY_MS = 120;

type Option = { kind: 'text' } | { kind: 'asset'; asset: AssetSummary } | { kind: 'tag'; tag: AssetTag };

export function SearchBox() {
  const { t, locale } = useI18n();
  const { route, navigate, openDetail, online, api } = useStore();
  const fromRoute = route.startsWith('search:') ? route.slice('search:'.length) : '';
  const [text, setText] = useState(fromRoute);
  const [open, setOpen] = useState(false);
  const [assets, setAssets] = useState<AssetSummary[]>([]);
  const [tags, setTags] = useState<AssetTag[]>([]);
  const [asking, setAsking] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  // The list closes a moment after the box loses the focus (a click on an option lands first);
  // focus that comes back before then (a dialog that closes at once) keeps it open.
  const closing = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const keepOpen = () => {
    clearTimeout(closing.current);
    setOpen(true);
  };
  useEffect(() => () => clearTimeout(closing.current), []);

  useEffect(() => setText(fromRoute), [route]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        input.current?.focus();
        input.current?.select();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const trimmed = text.trim();
  useEffect(() => {
    setAssets([]);
    setTags([]);
    setHighlight(0);
    if (!trimmed) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      setAsking(true);
      withOfflineFallback(
        online,
        () => api.suggest(trimmed, controller.signal) as Promise<{ assets?: AssetSummary[]; tags?: AssetTag[] }>,
        () => catalogSuggest(trimmed, locale),
      )
        .then(({ data }) => {
          if (controller.signal.aborted) return;
          setAssets((data.assets ?? []).slice(0, 6));
          setTags((data.tags ?? []).slice(0, 5));
        })
        .catch(() => {})
        .finally(() => !controller.signal.aborted && setAsking(false));
    }, SUGGEST_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
      setAsking(false);
    };
  }, [trimmed]);

  const options: Option[] = trimmed
    ? [{ kind: 'text' }, ...assets.map((asset) => ({ kind: 'asset' as const, asset })), ...tags.map((tag) => ({ kind: 'tag' as const, tag }))]
    : [];
  const choose = (option: Option | undefined) => {
    if (!option) return;
    setOpen(false);
    if (option.kind === 'text') navigate(`search:${trimmed}`);
    else if (option.kind === 'asset') openDetail(option.asset);
    else navigate(`tag:${option.tag.slug}`);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setHighlight((index) => Math.min(options.length - 1, index + 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((index) => Math.max(0, index - 1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (trimmed) choose(options[highlight] ?? options[0]);
    } else if (event.key === 'Escape') {
      if (text) setText('');
      else input.current?.blur();
    }
  };

  return (
    <div class="search-box" role="search">
      <input
        ref={input}
        type="search"
        value={text}
        placeholder={t('search.placeholder')}
        aria-label={t('search.aria')}
        onInput={(event) => {
          setText(event.currentTarget.value);
          keepOpen();
        }}
        onFocus={keepOpen}
        onBlur={() => {
          clearTimeout(closing.current);
          closing.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
        }}
        onKeyDown={onKeyDown}
      />
      {open && options.length > 0 ? (
        <ul class="suggestions" role="listbox">
          {options.map((option, index) => (
            <li
              key={index}
              role="option"
              aria-selected={index === highlight}
              class={index === highlight ? 'highlight' : ''}
              onMouseDown={(event) => {
                event.preventDefault();
                choose(option);
              }}
            >
              {option.kind === 'text' ? (
                t('search.for', { q: trimmed })
              ) : option.kind === 'asset' ? (
                <>
                  <img src={fileUrl(option.asset.thumbnailUrl ?? '')} alt="" />
                  <span>{option.asset.name}</span>
                  <span class="sub">{option.asset.category?.name ?? ''}</span>
                </>
              ) : (
                <span>#{option.tag.name}</span>
              )}
            </li>
          ))}
          {options.length === 1 && !asking ? <li class="none">{t('search.none')}</li> : null}
        </ul>
      ) : null}
    </div>
  );
}
