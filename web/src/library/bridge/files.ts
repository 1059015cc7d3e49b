// Picking and dropping media files, and reading their names.
import { findTransport, type Unlisten } from '../../bridge/transport';

/** File types offered and accepted when one media file is imported. */
export const IMPORT_EXTENSIONS = ['gif', 'png', 'apng', 'webp', 'jpg', 'jpeg', 'webm', 'mp4'] as const;
/** File types of the frames of a frame sequence. */
export const FRAME_EXTENSIONS = ['png', 'webp', 'gif', 'apng', 'jpg', 'jpeg'] as const;

export interface PickOptions {
  multiple?: boolean;
  title?: string;
  extensions: readonly string[];
}

export async function pickMediaFiles(options: PickOptions): Promise<string[]> {
  const transport = findTransport();
  if (!transport?.openFileDialog) return [];
  const chosen = await transport.openFileDialog({
    title: options.title,
    multiple: options.multiple ?? false,
    filters: [{ name: 'Media', extensions: [...options.extensions] }],
  });
  if (chosen === null || chosen === undefined) return [];
  return Array.isArray(chosen) ? chosen : [chosen];
}

export interface DropHandlers {
  onEnter?: () => void;
  onLeave?: () => void;
  onDrop?: (paths: string[]) => void;
}

/** The returned function may be called before the subscription exists; it is then removed as
 *  soon as it does. */
export function watchFileDrop(handlers: DropHandlers): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  const transport = findTransport();
  if (transport?.onFileDrop) {
    Promise.resolve()
      .then(() =>
        transport.onFileDrop!((event) => {
          if (stopped) return;
          if (event.type === 'enter') handlers.onEnter?.();
          else if (event.type === 'leave') handlers.onLeave?.();
          else if (event.type === 'drop') handlers.onDrop?.(event.paths);
        }),
      )
      .then(
        (stop) => {
          if (stopped) stop();
          else unlisten = stop;
        },
        () => {},
      );
  }
  return () => {
    if (stopped) return;
    stopped = true;
    unlisten?.();
    unlisten = null;
  };
}

export function fileExtension(path: string): string {
  return /\.([a-z0-9]+)(?:[?#].*)?$/i.exec(path)?.[1]?.toLowerCase() ?? '';
}

export function fileBaseName(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? '';
  return last.replace(/\.[a-z0-9]+$/i, '');
}
