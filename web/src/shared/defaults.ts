// Sizes, speeds, shortcuts and share links the pages agree on.

export const SIZE_PRESETS = { small: 96, medium: 180, large: 320 } as const;
export const SPEED_STEPS = [0.5, 1, 1.5, 2] as const;
export const MAX_FRAMES = 60;

export const DEFAULT_SHORTCUTS = {
  toggleMode: 'CommandOrControl+Alt+L',
  toggleHidden: 'CommandOrControl+Alt+H',
  openLibrary: 'CommandOrControl+Alt+O',
} as const;

/** Paths appended to the settings' web base URL. */
export const SHARE_PATHS = {
  character: (slug: string) => `/c/${slug}`,
  creator: (username: string) => `/u/${username}`,
  scene: (slug: string) => `/s/${slug}`,
  obsScene: (slug: string) => `/obs/s/${slug}`,
  obsCharacter: (slug: string) => `/obs/c/${slug}`,
} as const;

export const ASSET_REPORT_REASONS = ['copyright', 'nsfw', 'violence', 'hate', 'spam', 'other'] as const;
export const USER_REPORT_REASONS = ['spam', 'harassment', 'hate', 'sexual', 'other'] as const;
