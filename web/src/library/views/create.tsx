// Turns the user's own file, or a series of still images, into a character: import, look, size,
// start position, and onto the screen.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { bridge, fileUrl } from '../bridge/boot';
import { fileExtension, IMPORT_EXTENSIONS, pickMediaFiles, watchFileDrop } from '../bridge/files';
import { localAssetToSource, type LocalAsset } from '../catalog/sources';
import { CharacterPreview } from '../helpers/preview';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { useToasts } from '../store/toasts';
import {
  CELLS,
  FRAME_PICK_EXTENSIONS,
  framesName,
  importablePaths,
  MAX_FRAMES,
  miniatureBox,
  naturalOrder,
  placementFor,
  SIZE_PRESETS,
  STEPS,
  type Cell,
  type SizeChoice,
  type Step,
  type WorkArea,
} from './create_steps';
import { PublishPanel } from './publish_panel';

const MOTIONS = ['float', 'bounce', 'wiggle', 'breathe', 'spin', 'jelly', 'swing', 'hop', 'shake', 'pulse', 'drift'] as const;
const PROBE_LIMIT_MS = 10_000;
const FPS_DELAY_MS = 250;

interface Display {
  id: string;
  primary?: boolean;
  workArea?: WorkArea;
}

/** The pixel size of an image or a video's first frame. */
function probe(url: string, video: boolean, texts: { timeout: string; video: string; image: string }): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(texts.timeout)), PROBE_LIMIT_MS);
    const done = (width: number, height: number) => {
      clearTimeout(timer);
      resolve({ width, height });
    };
    const fail = (text: string) => {
      clearTimeout(timer);
      reject(new Error(text));
    };
    if (video) {
      const element = document.createElement('video');
      element.preload = 'metadata';
      element.muted = true;
      element.onloadedmetadata = () => done(element.videoWidth, element.videoHeight);
      element.onerror = () => fail(texts.video);
      element.src = url;
    } else {
      const element = new Image();
      element.onload = () => done(element.naturalWidth, element.naturalHeight);
      element.onerror = () => fail(texts.image);
      element.src = url;
    }
  });
}

export default function CreateView() {
  const { t, locale } = useI18n();
  const { app, navigate, addSource } = useStore();
  const toasts = useToasts();
  const [step, setStep] = useState<Step>('upload');
  const [asset, setAsset] = useState<LocalAsset | null>(null);
  const [importing, setImporting] = useState(false);
  const [dragging, setDragging] = useState(false);
  const [sizeChoice, setSizeChoice] = useState<SizeChoice>('medium');
  const [customSize, setCustomSize] = useState(180);
  const [cell, setCell] = useState<Cell>('bottom-right');
  const [adding, setAdding] = useState(false);
  const [fps, setFps] = useState(12);
  const fpsTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const live = useRef({ step, importing, asset, locale });
  live.current = { step, importing, asset, locale };

  const displays = (Array.isArray(app?.['displays']) ? app['displays'] : []) as Display[];
  const primary = displays.find((display) => display.primary) ?? displays[0] ?? null;
  const size = sizeChoice === 'custom' ? customSize : SIZE_PRESETS[sizeChoice];

  /** Applies a change to the page's copy at once, then sends it and keeps the answer. */
  const changeAsset = async (patch: Partial<LocalAsset>) => {
    const current = live.current.asset;
    if (!current) return;
    setAsset({ ...current, ...patch });
    try {
      const answer = await bridge.updateLocalAsset<LocalAsset>(current.id, patch);
      if (answer && answer.id === live.current.asset?.id) setAsset((shown) => (shown ? { ...shown, ...answer } : shown));
    } catch (error) {
      toasts.error(errorText(error, live.current.locale));
    }
  };

  const importPaths = async (given: readonly string[]) => {
    if (live.current.importing || given.length === 0) return;
    const paths = importablePaths(given);
    if (paths.length === 0) return void toasts.error(t('create.unsupported'));
    setImporting(true);
    try {
      let imported: LocalAsset;
      if (paths.length > 1) {
        if (paths.length > MAX_FRAMES) toasts.info(t('create.firstFrames', { count: MAX_FRAMES }));
        const frames = paths.slice(0, MAX_FRAMES);
        imported = await bridge.importLocalFrames<LocalAsset>(frames, framesName(frames[0]!, t('create.defaultAnimation')), 12);
      } else {
        imported = await bridge.importLocalFile<LocalAsset>(paths[0]!);
      }
      setAsset(imported);
      setFps(imported.fps || 12);
      const first = imported.frames?.[0] ?? imported.path;
      const video = ['webm', 'mp4'].includes(fileExtension(first)) || ['webm', 'mp4'].includes(imported.assetType);
      try {
        const measured = await probe(fileUrl(first), video, {
          timeout: t('create.errors.timeout'),
          video: t('create.errors.video'),
          image: t('create.errors.image'),
        });
        if (measured.width > 0 && measured.height > 0) {
          const answer = await bridge.updateLocalAsset<LocalAsset>(imported.id, { width: measured.width, height: measured.height });
          if (answer?.id === imported.id) setAsset(answer);
        }
      } catch (error) {
        toasts.error(errorText(error, live.current.locale));
      }
      setStep('preview');
    } catch (error) {
      toasts.error(t('create.importFailed', { error: errorText(error, live.current.locale) }));
    } finally {
      setImporting(false);
    }
  };

  useEffect(
    () =>
      watchFileDrop({
        onEnter: () => live.current.step === 'upload' && setDragging(true),
        onLeave: () => setDragging(false),
        onDrop: (paths) => {
          setDragging(false);
          if (live.current.step === 'upload') void importPaths(paths);
        },
      }),
    [],
  );
  useEffect(() => () => void (fpsTimer.current && clearTimeout(fpsTimer.current)), []);

  // A dialog that cannot open is said, not swallowed: the person would otherwise see nothing.
  const pick = async (options: Parameters<typeof pickMediaFiles>[0]): Promise<string[] | null> => {
    try {
      return await pickMediaFiles(options);
    } catch (error) {
      toasts.error(t('create.importFailed', { error: errorText(error, live.current.locale) }));
      return null;
    }
  };
  const chooseFile = async () => {
    const picked = await pick({ extensions: IMPORT_EXTENSIONS, title: t('create.pickFile') });
    if (picked) await importPaths(picked);
  };
  const chooseFrames = async () => {
    const picked = await pick({ extensions: FRAME_PICK_EXTENSIONS, multiple: true, title: t('create.pickFrames') });
    if (!picked) return;
    if (picked.length === 1) return void toasts.info(t('create.needTwoFrames'));
    await importPaths(naturalOrder(picked));
  };

  const startOver = () => {
    setAsset(null);
    setStep('upload');
    setSizeChoice('medium');
    setCustomSize(180);
    setCell('bottom-right');
  };
  const add = async () => {
    if (!asset) return;
    setAdding(true);
    try {
      await addSource(localAssetToSource(asset), 'create', { size, ...placementFor(cell, size, primary) });
      setStep('done');
    } catch {
      // addSource has shown why.
    } finally {
      setAdding(false);
    }
  };

  const frames = asset?.assetType === 'frames' ? (asset.frames?.length ?? 0) : 0;
  const still = asset ? ['png', 'webp'].includes(asset.assetType) : false;
  const source = asset ? localAssetToSource(asset) : null;
  const workWidth = primary?.workArea?.width || 1920;
  const workHeight = primary?.workArea?.height || 1080;
  const scale = 440 / workWidth;
  const box = miniatureBox(size, asset?.width && asset.height ? asset.width / asset.height : null, scale);

  return (
    <div class="view create" data-step={step}>
      <header class="view-head">
        <h1>{t('nav.create')}</h1>
        <p class="sub">{t('create.sub')}</p>
      </header>
      <ol class="stepper">
        {STEPS.map((name) => (
          <li class={name === step ? 'current' : ''} aria-current={name === step ? 'step' : undefined}>
            {t(`create.steps.${name}`)}
          </li>
        ))}
      </ol>

      {step === 'upload' ? (
        <div class="create-upload">
          <div class={`drop-zone${dragging ? ' dragging' : ''}`}>
            <p>{importing ? t('create.importing') : dragging ? t('create.dropNow') : t('create.drop')}</p>
            <p class="hint">{t('create.formats')}</p>
            <button type="button" class="button primary choose-file" disabled={importing} onClick={() => void chooseFile()}>
              {t('create.chooseFile')}
            </button>
          </div>
          <button type="button" class="create-card frames" disabled={importing} onClick={() => void chooseFrames()}>
            <strong>{t('create.framesTitle')}</strong>
            <span>{t('create.framesBody')}</span>
          </button>
          <div class="create-card still">
            <strong>{t('create.stillTitle')}</strong>
            <span>{t('create.stillBody')}</span>
          </div>
        </div>
      ) : null}

      {step === 'preview' && asset && source ? (
        <div class="create-preview">
          <div class="preview-stage checker">
            <CharacterPreview definition={source.character} label={asset.name} />
          </div>
          <label class="field">
            <span>{t('common.name')}</span>
            <input
              name="name"
              maxLength={60}
              defaultValue={asset.name}
              onBlur={(event) => {
                const name = (event.currentTarget as HTMLInputElement).value.trim();
                if (name && name !== asset.name) void changeAsset({ name });
              }}
            />
          </label>
          <p class="create-facts">
            {asset.width && asset.height ? `${asset.width} × ${asset.height} px` : t('create.sizeUnknown')}
            {' · '}
            {frames > 0 ? t('mine.frames', { count: frames }) : asset.assetType.toUpperCase()}
          </p>
          {still ? (
            <div class="motion-picker">
              <h2>{t('create.bringToLife')}</h2>
              <div class="motion-grid" role="radiogroup" aria-label={t('create.motion')}>
                {[null, ...MOTIONS].map((motion) => (
                  <button
                    type="button"
                    role="radio"
                    data-motion={motion ?? 'still'}
                    aria-checked={(asset.motionPreset ?? null) === motion}
                    onClick={() => void changeAsset({ motionPreset: motion })}
                  >
                    <CharacterPreview definition={localAssetToSource({ ...asset, motionPreset: motion }).character} label="" />
                    <span>{motion ? t(`motions.${motion}`) : t('create.still')}</span>
                  </button>
                ))}
              </div>
            </div>
          ) : null}
          {frames > 0 ? (
            <label class="field fps">
              <span>{`${fps} fps`}</span>
              <input
                type="range"
                name="fps"
                min={1}
                max={30}
                step={1}
                value={fps}
                onInput={(event) => {
                  const value = Number((event.currentTarget as HTMLInputElement).value);
                  setFps(value);
                  if (fpsTimer.current) clearTimeout(fpsTimer.current);
                  fpsTimer.current = setTimeout(() => void changeAsset({ fps: value }), FPS_DELAY_MS);
                }}
              />
            </label>
          ) : null}
        </div>
      ) : null}

      {step === 'size' ? (
        <div class="create-size">
          <h2>{t('create.howBig')}</h2>
          <div class="segmented" role="radiogroup">
            {(['small', 'medium', 'large', 'custom'] as const).map((choice) => (
              <button type="button" role="radio" data-size={choice} aria-checked={sizeChoice === choice} onClick={() => setSizeChoice(choice)}>
                {t(`sizes.${choice}`)}
              </button>
            ))}
          </div>
          {sizeChoice === 'custom' ? (
            <input type="range" name="custom-size" min={48} max={720} step={4} value={customSize} onInput={(event) => setCustomSize(Number((event.currentTarget as HTMLInputElement).value))} />
          ) : null}
          <p class="hint">{t('create.resizeHint')}</p>
          <div class="mini-screen" style={{ width: '440px', height: `${(440 * workHeight) / workWidth}px` }}>
            <div class="mini-character" style={{ width: `${box.width}px`, height: `${box.height}px` }} />
          </div>
        </div>
      ) : null}

      {step === 'position' ? (
        <div class="create-position">
          <h2>{t('create.whereStart')}</h2>
          <p class="hint">{t('create.whereHint')}</p>
          <div class="cell-grid" role="radiogroup" aria-label={t('create.startPosition')}>
            {CELLS.map((name) => (
              <button type="button" role="radio" data-cell={name} aria-checked={cell === name} aria-label={t(`create.cells.${name}`)} onClick={() => setCell(name)} />
            ))}
          </div>
          <button type="button" class="button primary add" disabled={adding} onClick={() => void add()}>
            {t('card.addToScreen')}
          </button>
        </div>
      ) : null}

      {step === 'done' && asset ? (
        <div class="create-done">
          <h2>{t('create.doneTitle', { name: asset.name })}</h2>
          <p>{t('create.doneBody')}</p>
          <button type="button" class="button adjust" onClick={() => navigate('onscreen')}>
            {t('create.adjust')}
          </button>
          <button type="button" class="button another" onClick={startOver}>
            {t('create.another')}
          </button>
          <PublishPanel asset={asset} />
        </div>
      ) : null}

      {step === 'preview' || step === 'size' || step === 'position' ? (
        <div class="create-nav">
          <button
            type="button"
            class="button back"
            onClick={() => (step === 'preview' ? startOver() : setStep(step === 'size' ? 'preview' : 'size'))}
          >
            {step === 'preview' ? t('create.startOver') : t('common.back')}
          </button>
          {step !== 'position' ? (
            <button type="button" class="button primary next" onClick={() => setStep(step === 'preview' ? 'size' : 'position')}>
              {t('common.next')}
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
