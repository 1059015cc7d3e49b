// The characters placed on the screen, each with its options. Changes show at once and go to the
// native side merged per character; a refused change puts the shown values back.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { CharacterPreview } from '../helpers/preview';
import { useI18n } from '../i18n';
import { useConfirm } from '../store/confirm';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import type { PlacedCharacter } from '../store/types';
import { isDecorSlug, wornHat } from '../../shared';
import { canWearHats, hatChoices } from './hat_choices';
import { createPatchBatch, speedChoice, SPEEDS, type Patch } from './patch_batch';
import { EmptyState } from './parts/cards';
import { LoadSceneDialog, SaveSceneDialog, StreamPanel, useSceneSaveGate } from './scenes';
import { spotOnDisplay, type SceneDisplay } from './scene_items';

interface Display extends SceneDisplay {
  name?: string;
}

const TOGGLES: readonly { field: string; label: (on: boolean, decor: boolean) => string }[] = [
  { field: 'paused', label: (on) => (on ? 'onscreen.paused' : 'onscreen.pause') },
  { field: 'mirror', label: () => 'onscreen.mirror' },
  // A decoration does not play; the same switch lets it sit on windows instead.
  { field: 'petMode', label: (_on, decor) => (decor ? 'onscreen.sitOnWindows' : 'onscreen.petMode') },
  { field: 'clickThrough', label: () => 'onscreen.clickThrough' },
  { field: 'locked', label: () => 'onscreen.lock' },
  { field: 'alwaysOnTop', label: () => 'onscreen.onTop' },
];

const num = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** Copies of one character share a name; the second and later ones are numbered in list order. */
function rowNames(placed: readonly PlacedCharacter[]): string[] {
  const seen = new Map<string, number>();
  return placed.map((item) => {
    const name = item.source.name ?? '';
    const count = (seen.get(name) ?? 0) + 1;
    seen.set(name, count);
    return count === 1 ? name : `${name} (${count})`;
  });
}

/** A small picture of the screen with the character's place and size on it, so that copies of one
 *  character can be told apart. */
function CharacterSpot(props: { placed: PlacedCharacter; displays: readonly Display[]; screen: string }) {
  const spot = spotOnDisplay(props.placed, props.displays);
  const size = num(props.placed['size'], 180);
  const where = `${props.screen}: ${Math.round(spot.x * spot.width)}, ${Math.round(spot.y * spot.height)} · ${Math.round(size)} px`;
  return (
    <span class="onscreen-spot" role="img" aria-label={where} title={where} style={{ aspectRatio: `${spot.width} / ${spot.height}` }}>
      <i
        style={{
          left: `${spot.x * 100}%`,
          top: `${spot.y * 100}%`,
          width: `${Math.min(100, (size / spot.width) * 100)}%`,
          height: `${Math.min(100, (size / spot.height) * 100)}%`,
        }}
      />
    </span>
  );
}

function CharacterRow(props: { placed: PlacedCharacter; name: string; displayName: string | null; displays: readonly Display[] }) {
  const { t, locale } = useI18n();
  const { app, navigate, setReplaceTarget, refreshState } = useStore();
  const toasts = useToasts();
  const { placed } = props;
  // Values changed here and not yet confirmed by a new snapshot.
  const [draft, setDraft] = useState<Patch>({});
  const held = useRef(false);
  const live = useRef({ locale });
  live.current = { locale };

  const batch = useMemo(
    () =>
      createPatchBatch((patch) => {
        bridge.updateOverlay(placed.id, patch).catch((error: unknown) => {
          setDraft((current) => {
            const next = { ...current };
            for (const key of Object.keys(patch)) delete next[key];
            return next;
          });
          toasts.error(errorText(error, live.current.locale));
        });
      }),
    [placed.id],
  );
  // A new snapshot is the truth again, except for the slider the pointer still holds.
  useEffect(() => {
    if (!held.current) setDraft({});
  }, [placed]);
  useEffect(() => () => batch.flush(), [batch]);

  const value = { ...placed, ...draft } as PlacedCharacter & Record<string, unknown>;
  const change = (patch: Patch, immediate: boolean) => {
    setDraft((current) => ({ ...current, ...patch }));
    batch.change(patch, immediate);
  };
  const run = (action: () => Promise<unknown>) =>
    action().then(
      () => refreshState().catch(() => {}),
      (error: unknown) => toasts.error(errorText(error, locale)),
    );

  const source = placed.source;
  const hasBehaviours = (source.character?.behaviors?.length ?? 0) > 0;
  const decor = isDecorSlug(source.slug);
  const accessories = value['accessories'] as { head?: unknown } | null | undefined;
  const worn = wornHat(accessories);
  const hats = canWearHats(source) ? hatChoices(accessories, app?.settings?.['unlockedAccessories']) : null;
  const size = num(value['size'], 180);
  const opacity = num(value['opacity'], 1);
  const slider = (field: string, read: (input: HTMLInputElement) => number) => ({
    onPointerDown: () => (held.current = true),
    onInput: (event: Event) => change({ [field]: read(event.currentTarget as HTMLInputElement) }, false),
    onChange: (event: Event) => {
      held.current = false;
      change({ [field]: read(event.currentTarget as HTMLInputElement) }, true);
    },
  });

  return (
    <li class="onscreen-row" data-id={placed.id}>
      <div class="onscreen-thumb">
        <CharacterPreview definition={source.character} label={source.name} playing={value['paused'] !== true} mirror={value['mirror'] === true} />
      </div>
      <div class="onscreen-main">
        <div class="onscreen-title">
          <strong class="onscreen-name">{props.name}</strong>
          <span class="onscreen-where">
            {props.displayName ? `${props.displayName} · ` : ''}
            {t(`onscreen.origin.${source.origin === 'local' || source.origin === 'builtin' ? source.origin : 'remote'}`)}
          </span>
          <CharacterSpot placed={value} displays={props.displays} screen={props.displayName ?? t('onscreen.screen')} />
        </div>
        <div class="onscreen-actions">
          <button
            type="button"
            class="button change"
            onClick={() => {
              setReplaceTarget(placed);
              navigate('discover');
            }}
          >
            {t('onscreen.change')}
          </button>
          <button type="button" class="button duplicate" aria-label={t('onscreen.duplicateAria', { name: props.name })} onClick={() => run(() => bridge.duplicateOverlay(placed.id))}>
            {t('onscreen.duplicate')}
          </button>
          <button type="button" class="button remove" aria-label={t('onscreen.removeAria', { name: props.name })} onClick={() => run(() => bridge.removeOverlay(placed.id))}>
            {t('onscreen.remove')}
          </button>
        </div>
        <label class="onscreen-slider">
          <span>{t('onscreen.size')}</span>
          <input type="range" name="size" min={48} max={720} step={4} value={size} {...slider('size', (input) => Number(input.value))} />
          <output>{`${Math.round(size)} px`}</output>
        </label>
        <label class="onscreen-slider">
          <span>{t('onscreen.opacity')}</span>
          <input type="range" name="opacity" min={0.1} max={1} step={0.05} value={opacity} {...slider('opacity', (input) => Math.round(Number(input.value) * 100) / 100)} />
          <output>{`${Math.round(opacity * 100)}%`}</output>
        </label>
        <div class="segmented onscreen-speed" role="radiogroup" aria-label={t('onscreen.speed')}>
          {SPEEDS.map((speed) => (
            <button
              type="button"
              role="radio"
              aria-checked={speedChoice(value['speed']) === speed}
              data-speed={speed}
              onClick={() => change({ speed }, true)}
            >
              {`${speed}×`}
            </button>
          ))}
        </div>
        {hats ? (
          <label class="onscreen-accessory">
            <span>{t('onscreen.accessory')}</span>
            <select
              class="select"
              name="accessory"
              value={worn ?? ''}
              onChange={(event) => {
                const id = (event.currentTarget as HTMLSelectElement).value;
                change({ accessories: { head: id || null } }, true);
              }}
            >
              <option value="">{t('onscreen.accessoryNone')}</option>
              {hats.map((hat) => (
                <option key={hat.id} value={hat.id}>{`${hat.emoji} ${locale === 'en' ? hat.name : hat.nameTr}`}</option>
              ))}
            </select>
          </label>
        ) : null}
        <div class="onscreen-toggles">
          {TOGGLES.filter((toggle) => toggle.field !== 'petMode' || hasBehaviours || decor).map((toggle) => {
            // Pet mode is on unless switched off.
            const on = toggle.field === 'petMode' ? value[toggle.field] !== false : value[toggle.field] === true;
            return (
              <button type="button" class="toggle" data-field={toggle.field} aria-pressed={on} onClick={() => change({ [toggle.field]: !on }, true)}>
                {t(toggle.label(on, decor))}
              </button>
            );
          })}
        </div>
      </div>
    </li>
  );
}

export default function OnScreenView() {
  const { t, locale } = useI18n();
  const { app, flags, online, navigate, refreshState } = useStore();
  const toasts = useToasts();
  const confirm = useConfirm();
  const [dialog, setDialog] = useState<'save' | 'load' | null>(null);
  const openSave = useSceneSaveGate(() => setDialog('save'));
  const placed = app?.overlays ?? [];
  const scenes = flags['scenes_enabled'] !== false;
  const displays = (Array.isArray(app?.['displays']) ? app['displays'] : []) as Display[];

  const removeAll = async () => {
    const yes = await confirm({ title: t('onscreen.removeAllTitle'), body: t('onscreen.removeAllBody'), confirmLabel: t('onscreen.removeAll'), danger: true });
    if (!yes) return;
    try {
      await bridge.removeAllOverlays();
      await refreshState().catch(() => {});
    } catch (error) {
      toasts.error(errorText(error, locale));
    }
  };

  const names = rowNames(placed);
  const displayName = (item: PlacedCharacter): string | null => {
    if (displays.length < 2) return null;
    return displays.find((display) => display.id === item['displayId'])?.name || t('onscreen.screen');
  };

  return (
    <div class="view onscreen">
      <header class="view-head">
        <h1>{t('nav.onScreen')}</h1>
        <p class="sub">{placed.length > 0 ? t('onscreen.count', { count: placed.length }) : t('onscreen.none')}</p>
        <div class="view-actions">
          {scenes && online === true ? (
            <button type="button" class="button load-scene" onClick={() => setDialog('load')}>
              {t('scene.load')}
            </button>
          ) : null}
          {scenes && placed.length > 0 ? (
            <button type="button" class="button save-scene" onClick={openSave}>
              {t('scene.save')}
            </button>
          ) : null}
          {placed.length > 0 ? (
            <button type="button" class="button danger remove-all" onClick={() => void removeAll()}>
              {t('onscreen.removeAll')}
            </button>
          ) : null}
        </div>
      </header>
      {placed.length === 0 ? (
        <EmptyState emoji="🫥" title={t('onscreen.emptyTitle')} body={t('onscreen.emptyBody')} action={{ label: t('onscreen.findSomething'), onClick: () => navigate('home') }} />
      ) : (
        <ul class="onscreen-list">
          {placed.map((item, index) => (
            <CharacterRow key={item.id} placed={item} name={names[index]!} displayName={displayName(item)} displays={displays} />
          ))}
        </ul>
      )}
      {scenes ? <StreamPanel onSave={openSave} /> : null}
      <p class="hint onscreen-tip">{t('onscreen.tip')}</p>
      {dialog === 'save' ? <SaveSceneDialog onClose={() => setDialog(null)} /> : null}
      {dialog === 'load' ? <LoadSceneDialog onClose={() => setDialog(null)} /> : null}
    </div>
  );
}
