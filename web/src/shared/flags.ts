// Feature flags the pages start from before the native side or the web service says otherwise.

export type FlagCategory = 'core' | 'experiment';

export const FEATURE_FLAGS: readonly { flag: string; enabled: boolean; category: FlagCategory }[] = [
  { flag: 'public_uploads_enabled', enabled: true, category: 'core' },
  { flag: 'scenes_enabled', enabled: true, category: 'core' },
  { flag: 'pet_behaviors_enabled', enabled: true, category: 'core' },
  { flag: 'creator_profiles_enabled', enabled: true, category: 'core' },
  { flag: 'analytics_enabled', enabled: true, category: 'core' },
  { flag: 'seasonal_events_enabled', enabled: true, category: 'core' },
  { flag: 'gif_search_enabled', enabled: true, category: 'core' },
  { flag: 'social_enabled', enabled: true, category: 'core' },
  { flag: 'duels_enabled', enabled: true, category: 'core' },
  { flag: 'weather_enabled', enabled: true, category: 'core' },
  { flag: 'wallpapers_enabled', enabled: true, category: 'core' },
  { flag: 'ai_generation_enabled', enabled: false, category: 'experiment' },
];

export const DEFAULT_FLAGS: Readonly<Record<string, boolean>> = Object.fromEntries(
  FEATURE_FLAGS.map(({ flag, enabled }) => [flag, enabled]),
);
