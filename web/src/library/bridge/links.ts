import { bridge, isInApp } from './boot';

/** Opens a link with the system; a plain browser falls back to a new tab without opener. */
export async function openLink(url: string): Promise<void> {
  try {
    await bridge.openExternal(url);
  } catch {
    if (!isInApp()) window.open(url, '_blank', 'noopener,noreferrer');
  }
}
