// One method per native command. Each sends a JSON object with exactly the listed keys (an
// argument left undefined is left out) and returns the command's promise.
import { requireTransport, type InvokeBody, type InvokeOptions } from './transport';

/** A command's failure reaches the caller as its plain error text. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

async function send<T>(command: string, body: InvokeBody, options?: InvokeOptions): Promise<T> {
  try {
    return (await requireTransport().invoke(command, body, options)) as T;
  } catch (reason) {
    throw errorText(reason);
  }
}

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const body: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) body[key] = value;
  }
  return send<T>(command, body);
}

type Json = unknown;

export const ipc = {
  getState: <T = Json>() => call<T>('get_state'),
  addOverlay: <T = Json>(input: Json) => call<T>('add_overlay', { input }),
  /** The file's bytes go as the raw body; the source URL rides in the `x-url` header. */
  cacheRemoteFile: <T = Json>(bytes: Uint8Array, url: string) =>
    send<T>('cache_remote_file', bytes, { headers: { 'x-url': encodeURIComponent(url) } }),
  wallpaperApply: <T = Json>(id: string, cycle: boolean, time: string, v?: number | string | null) =>
    call<T>('wallpaper_apply', { id, cycle, time, v: v ?? null }),
  wallpaperRestore: () => call<boolean>('wallpaper_restore'),
  updateOverlay: <T = Json>(id: string, patch: Json) => call<T>('update_overlay', { id, patch }),
  replaceOverlaySource: <T = Json>(id: string, source: Json) =>
    call<T>('replace_overlay_source', { id, source }),
  removeOverlay: <T = Json>(id: string) => call<T>('remove_overlay', { id }),
  duplicateOverlay: <T = Json>(id: string) => call<T>('duplicate_overlay', { id }),
  removeAllOverlays: <T = Json>() => call<T>('remove_all_overlays'),
  setMode: <T = Json>(mode: 'edit' | 'play') => call<T>('set_mode', { mode }),
  setHidden: <T = Json>(hidden: boolean) => call<T>('set_hidden', { hidden }),
  setAllPaused: <T = Json>(paused: boolean) => call<T>('set_all_paused', { paused }),
  setSettings: <T = Json>(patch: Json) => call<T>('set_settings', { patch }),
  setAccount: <T = Json>(account: Json) => call<T>('set_account', { account }),
  importLocalFile: <T = Json>(path: string, name?: string) => call<T>('import_local_file', { path, name }),
  importLocalFrames: <T = Json>(paths: string[], name: string, fps: number) =>
    call<T>('import_local_frames', { paths, name, fps }),
  listLocalAssets: <T = Json>() => call<T>('list_local_assets'),
  updateLocalAsset: <T = Json>(id: string, patch: Json) => call<T>('update_local_asset', { id, patch }),
  deleteLocalAsset: <T = Json>(id: string) => call<T>('delete_local_asset', { id }),
  openLibrary: <T = Json>(view?: string) => call<T>('open_library', { view }),
  /** Analytics never fail their caller. */
  track: (name: string, assetId?: string | null, props?: Record<string, unknown> | null): Promise<void> =>
    call('track_event', { name, assetId, props }).then(
      () => undefined,
      () => undefined,
    ),
  getFlags: () => call<Record<string, boolean>>('get_flags'),
  openExternal: <T = Json>(url: string) => call<T>('open_external', { url }),
  checkForUpdate: <T = Json>() => call<T>('check_for_update'),
  installUpdate: <T = Json>() => call<T>('install_update'),
  testBreakReminder: <T = Json>(kind: string) => call<T>('test_break_reminder', { kind }),
  breakSnooze: <T = Json>(minutes: number) => call<T>('break_snooze', { minutes }),
  saveReminder: <T = Json>(reminder: Json) => call<T>('save_reminder', { reminder }),
  deleteReminder: <T = Json>(id: string) => call<T>('delete_reminder', { id }),
  testReminder: <T = Json>(id: string) => call<T>('test_reminder', { id }),
  reminderAction: <T = Json>(id: string, action: string, minutes?: number) =>
    call<T>('reminder_action', { id, action, minutes }),
  clearReminderHistory: <T = Json>() => call<T>('clear_reminder_history'),
  announcementAction: <T = Json>(id: string, action: string) => call<T>('announcement_action', { id, action }),
  palsSend: <T = Json>(input: Json) => call<T>('pals_send', { input }),
  duelAction: <T = Json>(input: Json) => call<T>('duel_action', { input }),
  palsStatus: <T = Json>() => call<T>('pals_status'),
  palsRefresh: <T = Json>() => call<T>('pals_refresh'),
  birthdayPlay: <T = Json>(age?: number | null) => call<T>('birthday_play', { age }),
  birthdayStatus: <T = Json>() => call<T>('birthday_status'),
  birthdayPending: <T = Json>() => call<T>('birthday_pending'),
  birthdayFriendWished: <T = Json>(friendId: string) => call<T>('birthday_friend_wished', { friendId }),
  quit: <T = Json>() => call<T>('quit_app'),
  stageReady: <T = Json>() => call<T>('stage_ready'),
  stageSetHitRects: <T = Json>(rects: Json[]) => call<T>('stage_set_hit_rects', { rects }),
  stageOverlayMoved: <T = Json>(id: string, x: number, y: number) =>
    call<T>('stage_overlay_moved', { id, x, y }),
  stageTransfer: <T = Json>(id: string, x?: number, y?: number) =>
    call<T>('stage_transfer', x === undefined || y === undefined ? { id } : { id, x, y }),
  stageContextMenu: <T = Json>(id: string) => call<T>('stage_context_menu', { id }),
  stageDragState: <T = Json>(dragging: boolean) => call<T>('stage_drag_state', { dragging }),
};

export type Ipc = typeof ipc;
