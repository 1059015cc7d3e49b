import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { EVENTS, ipc, on, resolveFileUrl } from '../../src/bridge';
import { installFakeTransport, removeTransport, type FakeTransport } from '../support/fake_transport';

describe('resolveFileUrl', () => {
  const cases: [string, string][] = [
    ['//server/share/a.gif', ''],
    ['\\\\server\\share\\a.gif', ''],
    ['/\\evil.example/a.gif', ''],
    ['\\/evil.example/a.gif', ''],
    ['HTTPS://cdn.example.com/A.gif', 'HTTPS://cdn.example.com/A.gif'],
    ['http://example.com/a.gif', 'http://example.com/a.gif'],
    ['data:image/gif;base64,R0lG', 'data:image/gif;base64,R0lG'],
    ['blob:tumbleby://app/1234', 'blob:tumbleby://app/1234'],
    ['seed/cat-idle.svg', '/seed/cat-idle.svg'],
    ['/seed/cat-idle.svg', '/seed/cat-idle.svg'],
    ['cat-idle.svg', '/seed/cat-idle.svg'],
    ['sprites/cat/idle.svg', '/seed/sprites/cat/idle.svg'],
    [
      '/home/ada/.local/share/app.tumbleby.desktop/library/x y#1.gif',
      'asset://localhost/%2Fhome%2Fada%2F.local%2Fshare%2Fapp.tumbleby.desktop%2Flibrary%2Fx%20y%231.gif',
    ],
    ['C:\\Users\\ada\\clip.mp4', 'asset://localhost/C%3A%5CUsers%5Cada%5Cclip.mp4'],
    ['d:/media/clip.mp4', 'asset://localhost/d%3A%2Fmedia%2Fclip.mp4'],
  ];
  it.each(cases)('%s -> %s', (source, expected) => {
    expect(resolveFileUrl(source)).toBe(expected);
  });
});

describe('EVENTS', () => {
  it('names every event "tumbleby://" and the kebab-case of its key', () => {
    const entries = Object.entries(EVENTS);
    expect(entries).toHaveLength(21);
    for (const [key, name] of entries) {
      expect(name).toBe(`tumbleby://${key.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`);
    }
  });
});

describe('ipc', () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = installFakeTransport();
  });
  afterEach(removeTransport);

  // [method, arguments, command, JSON body sent]
  const cases: [keyof typeof ipc, unknown[], string, Record<string, unknown>][] = [
    ['getState', [], 'get_state', {}],
    ['addOverlay', [{ via: 'library' }], 'add_overlay', { input: { via: 'library' } }],
    ['wallpaperApply', ['aurora', true, 'auto', 3], 'wallpaper_apply', { id: 'aurora', cycle: true, time: 'auto', v: 3 }],
    ['wallpaperApply', ['aurora', false, 'night'], 'wallpaper_apply', { id: 'aurora', cycle: false, time: 'night', v: null }],
    ['wallpaperRestore', [], 'wallpaper_restore', {}],
    ['updateOverlay', ['o1', { size: 96 }], 'update_overlay', { id: 'o1', patch: { size: 96 } }],
    ['replaceOverlaySource', ['o1', { slug: 'cat' }], 'replace_overlay_source', { id: 'o1', source: { slug: 'cat' } }],
    ['removeOverlay', ['o1'], 'remove_overlay', { id: 'o1' }],
    ['duplicateOverlay', ['o1'], 'duplicate_overlay', { id: 'o1' }],
    ['removeAllOverlays', [], 'remove_all_overlays', {}],
    ['setMode', ['edit'], 'set_mode', { mode: 'edit' }],
    ['setHidden', [false], 'set_hidden', { hidden: false }],
    ['setAllPaused', [true], 'set_all_paused', { paused: true }],
    ['setSettings', [{ locale: 'en' }], 'set_settings', { patch: { locale: 'en' } }],
    ['setAccount', [null], 'set_account', { account: null }],
    ['importLocalFile', ['/tmp/a.gif', 'A'], 'import_local_file', { path: '/tmp/a.gif', name: 'A' }],
    ['importLocalFile', ['/tmp/a.gif'], 'import_local_file', { path: '/tmp/a.gif' }],
    ['importLocalFrames', [['/a.png', '/b.png'], 'Walk', 12], 'import_local_frames', { paths: ['/a.png', '/b.png'], name: 'Walk', fps: 12 }],
    ['listLocalAssets', [], 'list_local_assets', {}],
    ['updateLocalAsset', ['l1', { fps: 8 }], 'update_local_asset', { id: 'l1', patch: { fps: 8 } }],
    ['deleteLocalAsset', ['l1'], 'delete_local_asset', { id: 'l1' }],
    ['openLibrary', ['reminders'], 'open_library', { view: 'reminders' }],
    ['track', ['card_clicked', 'seed:cat', { from: 'home' }], 'track_event', { name: 'card_clicked', assetId: 'seed:cat', props: { from: 'home' } }],
    ['getFlags', [], 'get_flags', {}],
    ['openExternal', ['https://example.com'], 'open_external', { url: 'https://example.com' }],
    ['checkForUpdate', [], 'check_for_update', {}],
    ['installUpdate', [], 'install_update', {}],
    ['testBreakReminder', ['water'], 'test_break_reminder', { kind: 'water' }],
    ['breakSnooze', [15], 'break_snooze', { minutes: 15 }],
    ['saveReminder', [{ title: 'Tea' }], 'save_reminder', { reminder: { title: 'Tea' } }],
    ['deleteReminder', ['r1'], 'delete_reminder', { id: 'r1' }],
    ['testReminder', ['r1'], 'test_reminder', { id: 'r1' }],
    ['reminderAction', ['r1', 'snooze', 5], 'reminder_action', { id: 'r1', action: 'snooze', minutes: 5 }],
    ['reminderAction', ['r1', 'done'], 'reminder_action', { id: 'r1', action: 'done' }],
    ['clearReminderHistory', [], 'clear_reminder_history', {}],
    ['announcementAction', ['a1', 'open'], 'announcement_action', { id: 'a1', action: 'open' }],
    ['palsSend', [{ to: 'f1' }], 'pals_send', { input: { to: 'f1' } }],
    ['duelAction', [{ kind: 'pick' }], 'duel_action', { input: { kind: 'pick' } }],
    ['palsStatus', [], 'pals_status', {}],
    ['palsRefresh', [], 'pals_refresh', {}],
    ['birthdayPlay', [30], 'birthday_play', { age: 30 }],
    ['birthdayStatus', [], 'birthday_status', {}],
    ['birthdayPending', [], 'birthday_pending', {}],
    ['birthdayFriendWished', ['f1'], 'birthday_friend_wished', { friendId: 'f1' }],
    ['quit', [], 'quit_app', {}],
    ['stageReady', [], 'stage_ready', {}],
    ['stageSetHitRects', [[{ x: 1 }]], 'stage_set_hit_rects', { rects: [{ x: 1 }] }],
    ['stageOverlayMoved', ['o1', 10, -20], 'stage_overlay_moved', { id: 'o1', x: 10, y: -20 }],
    ['stageTransfer', ['o1'], 'stage_transfer', { id: 'o1' }],
    ['stageContextMenu', ['o1'], 'stage_context_menu', { id: 'o1' }],
    ['stageDragState', [true], 'stage_drag_state', { dragging: true }],
  ];

  it.each(cases)('%s%j sends %s %j', async (method, args, command, body) => {
    await (ipc[method] as (...a: unknown[]) => Promise<unknown>)(...args);
    expect(fake.calls).toEqual([{ command, body }]);
  });

  it('has one method per command, each covered above', () => {
    expect(Object.keys(ipc)).toHaveLength(49);
    const covered = new Set<string>([...cases.map(([method]) => method), 'cacheRemoteFile']);
    expect([...covered].sort()).toEqual(Object.keys(ipc).sort());
  });

  it('sends cache_remote_file as raw bytes with the source URL percent-encoded in x-url', async () => {
    const bytes = new Uint8Array([71, 73, 70]);
    await ipc.cacheRemoteFile(bytes, 'https://media.example.com/a b.gif?x=1&y=ü');
    expect(fake.calls).toEqual([
      {
        command: 'cache_remote_file',
        body: bytes,
        headers: { 'x-url': 'https%3A%2F%2Fmedia.example.com%2Fa%20b.gif%3Fx%3D1%26y%3D%C3%BC' },
      },
    ]);
  });

  it('resolves with the reply and rejects with the plain error text', async () => {
    fake.answer('get_state', { mode: 'play' }).fail('remove_overlay', 'Overlay not found');
    await expect(ipc.getState()).resolves.toEqual({ mode: 'play' });
    await expect(ipc.removeOverlay('x')).rejects.toBe('Overlay not found');
  });

  it('lets track resolve when the command fails', async () => {
    fake.fail('track_event', 'analytics off');
    await expect(ipc.track('x')).resolves.toBeUndefined();
  });

  it('rejects, rather than throws, when no transport is installed', async () => {
    removeTransport();
    const pending = ipc.getState();
    await expect(pending).rejects.toBe('native transport missing');
    await expect(ipc.track('x')).resolves.toBeUndefined();
  });
});

describe('on', () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = installFakeTransport();
  });
  afterEach(removeTransport);

  it('hands each payload to the handler until unsubscribed', async () => {
    const seen: unknown[] = [];
    const stop = await on(EVENTS.state, (payload) => {
      seen.push(payload);
    });
    fake.emit(EVENTS.state, { mode: 'edit' });
    fake.emit(EVENTS.navigate, { view: 'home' });
    stop();
    stop();
    fake.emit(EVENTS.state, { mode: 'play' });
    expect(seen).toEqual([{ mode: 'edit' }]);
    expect(fake.listenerCount(EVENTS.state)).toBe(0);
  });

  it('settles only once the subscription is in place', async () => {
    fake.holdSubscriptions = true;
    let settled = false;
    const pending = on(EVENTS.tip, () => {}).then((stop) => {
      settled = true;
      return stop;
    });
    await Promise.resolve();
    expect(settled).toBe(false);
    fake.releaseSubscriptions();
    await pending;
    expect(fake.listenerCount(EVENTS.tip)).toBe(1);
  });
});
