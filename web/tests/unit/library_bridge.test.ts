// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bridge, fileUrl, initBridge, isInApp, listen, resetBridgeForTests, trackSafe } from '../../src/library/bridge/boot';
import { fileBaseName, fileExtension, pickMediaFiles, watchFileDrop } from '../../src/library/bridge/files';
import { openLink } from '../../src/library/bridge/links';
import { installFakeTransport, removeTransport, type FakeTransport } from '../support/fake_transport';

afterEach(() => {
  removeTransport();
  resetBridgeForTests();
  vi.restoreAllMocks();
});

describe('before the bridge is loaded', () => {
  it('refuses the handle, and the safe helpers still answer', async () => {
    expect(() => bridge.getState()).toThrow('bridge not initialised');
    const stop = await listen('tumbleby://state', () => {});
    expect(() => stop()).not.toThrow();
    expect(fileUrl('seed/cat.svg')).toBe('seed/cat.svg');
    expect(fileUrl('')).toBe('');
    await expect(trackSafe('x')).resolves.toBeUndefined();
  });
});

describe('inside the program', () => {
  let fake: FakeTransport;
  beforeEach(async () => {
    fake = installFakeTransport();
    await initBridge();
  });

  it('talks to the native side through the injected transport', async () => {
    expect(isInApp()).toBe(true);
    fake.answer('get_flags', { scenes_enabled: false });
    await expect(bridge.getFlags()).resolves.toEqual({ scenes_enabled: false });
    const seen: unknown[] = [];
    await listen('tumbleby://navigate', (payload) => seen.push(payload));
    fake.emit('tumbleby://navigate', { view: 'reminders' });
    expect(seen).toEqual([{ view: 'reminders' }]);
  });

  it('loads the module once', async () => {
    const first = bridge.getState;
    await initBridge();
    expect(bridge.getState).toBe(first);
  });

  it('resolves file URLs, and trackSafe swallows failures', async () => {
    expect(fileUrl('/seed/cat.svg')).toBe('/seed/cat.svg');
    expect(fileUrl(null)).toBe('');
    fake.fail('track_event', 'nope');
    await expect(trackSafe('library_opened', null, { a: 1 })).resolves.toBeUndefined();
    expect(fake.callsOf('track_event')[0]?.body).toEqual({ name: 'library_opened', assetId: null, props: { a: 1 } });
  });

  it.each([
    [null, []],
    ['/home/ada/a.gif', ['/home/ada/a.gif']],
    [['/a.png', '/b.png'], ['/a.png', '/b.png']],
  ] as const)('pickMediaFiles turns the dialog answer %j into %j', async (answer, expected) => {
    fake.dialogResult = answer as string | string[] | null;
    await expect(pickMediaFiles({ multiple: true, title: 'Pick', extensions: ['png', 'gif'] })).resolves.toEqual(expected);
    expect(fake.dialogs).toEqual([{ title: 'Pick', multiple: true, filters: [{ name: 'Media', extensions: ['png', 'gif'] }] }]);
  });

  it('reports file drops by kind and ignores "over"', async () => {
    const log: string[] = [];
    const stop = watchFileDrop({
      onEnter: () => log.push('enter'),
      onLeave: () => log.push('leave'),
      onDrop: (paths) => log.push(`drop ${paths.join(',')}`),
    });
    await vi.waitFor(() => expect(fake.dropHandlerCount()).toBe(1));
    fake.drop({ type: 'enter', paths: ['/a.gif'] });
    fake.drop({ type: 'over', paths: [] });
    fake.drop({ type: 'leave', paths: [] });
    fake.drop({ type: 'drop', paths: ['/a.gif', '/b.gif'] });
    stop();
    fake.drop({ type: 'drop', paths: ['/c.gif'] });
    expect(log).toEqual(['enter', 'leave', 'drop /a.gif,/b.gif']);
    expect(fake.dropHandlerCount()).toBe(0);
  });

  it('leaves no drop subscription behind when stopped before it completed', async () => {
    fake.holdSubscriptions = true;
    const onDrop = vi.fn();
    const stop = watchFileDrop({ onDrop });
    await Promise.resolve();
    stop();
    fake.releaseSubscriptions();
    await vi.waitFor(() => expect(fake.dropHandlerCount()).toBe(0));
    await new Promise<void>((resolve) => queueMicrotask(resolve));
    expect(fake.dropHandlerCount()).toBe(0);
    expect(onDrop).not.toHaveBeenCalled();
  });

  it('opens links through the native side and stays silent when that fails', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openLink('https://example.com/help');
    expect(fake.callsOf('open_external')[0]?.body).toEqual({ url: 'https://example.com/help' });
    fake.fail('open_external', 'Could not open the link');
    await openLink('https://example.com/help');
    expect(open).not.toHaveBeenCalled();
  });
});

describe('in an ordinary browser', () => {
  it('uses the preview, and links open in a new tab without opener', async () => {
    await initBridge();
    expect(isInApp()).toBe(false);
    await expect(bridge.getState()).rejects.toBeDefined();
    await expect(trackSafe('x')).resolves.toBeUndefined();
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openLink('https://example.com/');
    expect(open).toHaveBeenCalledWith('https://example.com/', '_blank', 'noopener,noreferrer');
    await expect(pickMediaFiles({ extensions: ['gif'] })).resolves.toEqual([]);
  });
});

describe('file names', () => {
  it.each([
    ['a/B.PNG?x=1', 'png'],
    ['clip.webm#t=2', 'webm'],
    ['C:\\media\\clip.final.mp4', 'mp4'],
    ['noext', ''],
    ['dir.v2/file', ''],
  ])('extension of %s is %j', (path, expected) => {
    expect(fileExtension(path)).toBe(expected);
  });

  it.each([
    ['C:\\media\\clip.final.mp4', 'clip.final'],
    ['/home/ada/cat.gif', 'cat'],
    ['mixed/dir\\Frame 01.PNG', 'Frame 01'],
    ['README', 'README'],
  ])('base name of %s is %j', (path, expected) => {
    expect(fileBaseName(path)).toBe(expected);
  });
});
