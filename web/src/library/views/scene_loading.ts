// Putting a scene onto the screen: from the load dialog and from a scene link.
import { bridge, trackSafe } from '../bridge/boot';
import { assetToSource } from '../catalog/sources';
import { translate } from '../i18n';
import type { Language } from '../../shared/language';
import type { Store } from '../store/store_interface';
import type { Toasts } from '../store/toasts';
import type { StateSnapshot } from '../store/types';
import { primaryDisplay, type SceneDisplay, type SceneItem } from './scene_items';

const displaysOf = (app: StateSnapshot | null) => (Array.isArray(app?.['displays']) ? (app['displays'] as SceneDisplay[]) : []);

/** Puts a scene's items on the screen one by one; a failed item is counted and skipped. */
export async function applyScene(
  items: readonly SceneItem[],
  store: Pick<Store, 'app' | 'getDetail' | 'api'>,
): Promise<{ added: number; failed: number }> {
  const snapshot = store.app ?? (await bridge.getState<StateSnapshot>());
  const display = primaryDisplay(displaysOf(snapshot));
  let added = 0;
  let failed = 0;
  for (const item of items) {
    try {
      const detail = await store.getDetail(item.assetSlug);
      const input: Record<string, unknown> = { source: assetToSource(detail), size: item.size, petMode: item.petMode, via: 'scene' };
      if (display) {
        input['displayId'] = display.id;
        input['position'] = { x: Math.round(item.x * (display.workArea?.width || 1920)), y: Math.round(item.y * (display.workArea?.height || 1080)) };
      }
      const placed = (await bridge.addOverlay(input)) as { id?: string } | null;
      if (placed?.id && (item.opacity !== 1 || item.speed !== 1 || item.mirror)) {
        await bridge.updateOverlay(placed.id, { opacity: item.opacity, speed: item.speed, mirror: item.mirror });
      }
      if (!detail.id.startsWith('seed:')) await store.api.use(detail.id, { action: 'add', source: 'scene' }).catch(() => {});
      added++;
    } catch {
      failed++;
    }
  }
  return { added, failed };
}

/** Puts the scene's items on the screen, records it and says how it went. */
export async function loadScene(
  id: string,
  scene: { name?: string; items?: SceneItem[] },
  store: Pick<Store, 'app' | 'getDetail' | 'api' | 'refreshState'>,
  locale: Language,
  toasts: Pick<Toasts, 'success' | 'error'>,
): Promise<void> {
  const result = await applyScene(Array.isArray(scene?.items) ? scene.items : [], store);
  void trackSafe('scene_loaded', null, { slug: id, count: result.added });
  await store.refreshState().catch(() => {});
  toasts.success(translate(locale, 'scene.loaded', { name: scene?.name ?? id, count: result.added }));
  if (result.failed > 0) toasts.error(translate(locale, 'scene.loadFailed', { count: result.failed }));
}
