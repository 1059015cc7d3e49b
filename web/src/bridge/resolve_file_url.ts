// Media references as the pages hold them, turned into URLs the web view loads.

// Browsers read a backslash after a slash as a slash too, so any pair counts.
const SHARE_OR_PROTOCOL_RELATIVE = /^[\\/]{2}/;
const PASSED_THROUGH = /^(?:https?|data|blob):/i;
const DRIVE_PATH = /^[a-z]:[\\/]/i;

/** Local files are served on the asset scheme; the whole path travels percent-encoded as one
 *  segment so that the native side decodes exactly one path and checks it. */
export function assetUrl(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}

function onWindows(): boolean {
  return typeof navigator !== 'undefined' && /Windows/i.test(navigator.userAgent);
}

export function resolveFileUrl(source: string): string {
  if (SHARE_OR_PROTOCOL_RELATIVE.test(source)) return '';
  if (PASSED_THROUGH.test(source)) return source;
  if (source.startsWith('seed/') || source.startsWith('/seed/')) {
    return `/${source.replace(/^\//, '')}`;
  }
  if (DRIVE_PATH.test(source) || (!onWindows() && source.startsWith('/'))) return assetUrl(source);
  return `/seed/${source}`;
}
