// The library page's routes: what exists, how the history grows, and what a native request to
// show a view leads to.

export const PLAIN_ROUTES = [
  'home', 'discover', 'trending', 'new', 'categories', 'favorites', 'mine', 'onscreen', 'create', 'settings',
  'gifs', 'reminders', 'pals', 'wallpapers',
] as const;

export const ROUTE_PREFIXES = ['category:', 'search:', 'tag:', 'settings:', 'pals:'] as const;

export const HISTORY_LIMIT = 21;
export const INITIAL_HISTORY: readonly string[] = ['home'];

const FRIEND_ID = /^[A-Za-z0-9_-]{1,64}$/;

export function isRoute(view: string): boolean {
  return (PLAIN_ROUTES as readonly string[]).includes(view) || ROUTE_PREFIXES.some((prefix) => view.startsWith(prefix));
}

/** The history after navigating: unchanged for the current route, else the route pushed and at
 *  most the newest entries kept. */
export function pushRoute(history: readonly string[], route: string): readonly string[] {
  if (history[history.length - 1] === route) return history;
  return [...history, route].slice(-HISTORY_LIMIT);
}

export function popRoute(history: readonly string[]): readonly string[] {
  return history.length > 1 ? history.slice(0, -1) : history;
}

export type NavigateAction =
  | { kind: 'route'; route: string }
  | { kind: 'replace'; id: string }
  | { kind: 'countdown'; id: string }
  | { kind: 'asset'; slug: string }
  | { kind: 'none' };

/** What the page does with the view the native side asks for. */
export function navigateAction(requested: unknown): NavigateAction {
  if (typeof requested !== 'string') return { kind: 'none' };
  // The native side passes the text as the caller gave it, spaces and all.
  const view = requested.trim();
  if (view.startsWith('replace:')) return { kind: 'replace', id: view.slice('replace:'.length) };
  if (view.startsWith('countdown:')) return { kind: 'countdown', id: view.slice('countdown:'.length) };
  if (view.startsWith('asset:')) return { kind: 'asset', slug: view.slice('asset:'.length) };
  if (view.startsWith('pals:')) {
    const id = view.slice('pals:'.length);
    return { kind: 'route', route: FRIEND_ID.test(id) ? view : 'pals' };
  }
  return isRoute(view) ? { kind: 'route', route: view } : { kind: 'none' };
}

/** The registry key of the view that shows a route. */
export function viewKeyOf(route: string): string {
  if (route === 'pals' || route.startsWith('pals:')) return 'pals';
  if (route === 'settings' || route.startsWith('settings:')) return 'settings';
  const plain = ['home', 'categories', 'favorites', 'mine', 'onscreen', 'create', 'gifs', 'reminders', 'wallpapers'];
  return plain.includes(route) ? route : 'browse';
}

/** Whether a sidebar item for `item` is lit while `route` is shown. */
export function navActive(item: string, route: string): boolean {
  if (item === route) return true;
  if (item === 'discover') return route.startsWith('search:') || route.startsWith('tag:');
  if (item === 'categories') return route.startsWith('category:');
  if (item === 'pals') return route.startsWith('pals:');
  if (item === 'settings') return route.startsWith('settings:');
  return false;
}

/** Seconds until the next reachability check after `failures` consecutive failures (1 or more). */
export function healthRetrySec(failures: number): number {
  return Math.min(60, 8 * 1.5 ** Math.max(0, failures - 1));
}

/** Seconds to wait before the next device sign-in after `failures` failures in a row. */
export function deviceAuthRetrySec(failures: number): number {
  return failures <= 1 ? 60 : failures === 2 ? 300 : 1_800;
}
