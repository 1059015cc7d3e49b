// The parts of the native state snapshot the library page reads. Everything may be missing: the
// page must draw whatever the native side sends.
import type { OverlaySource } from '../catalog/types';

export interface Account {
  token: string | null;
  userId: string | null;
  email: string | null;
  username: string | null;
  isAnonymous: boolean;
}

export interface PlacedCharacter {
  id: string;
  source: OverlaySource;
  flags?: { mirror?: boolean; [key: string]: unknown };
  [key: string]: unknown;
}

export interface Announcement {
  id: string;
  title: string;
  body?: string | null;
  emoji?: string | null;
  ctaLabel?: string | null;
  ctaTarget?: string | null;
}

export interface UpdateState {
  available?: boolean;
  version?: string | null;
  notes?: string | null;
  progress?: number | null;
  error?: string | null;
  [key: string]: unknown;
}

export interface Settings {
  locale?: string;
  theme?: string;
  apiBaseUrl?: string;
  webBaseUrl?: string;
  onboardingDone?: boolean;
  windowWalking?: boolean;
  shortcuts?: Record<string, string>;
  [key: string]: unknown;
}

export interface StateSnapshot {
  mode?: 'edit' | 'play';
  hidden?: boolean;
  allPaused?: boolean;
  overlays?: PlacedCharacter[];
  settings?: Settings;
  account?: Account | null;
  accountRev?: number;
  installId?: string;
  appVersion?: string;
  firstRun?: boolean;
  update?: UpdateState | null;
  reminders?: { reminders?: { enabled?: boolean }[]; [key: string]: unknown } | null;
  announcements?: Announcement[];
  autoHidden?: string | null;
  [key: string]: unknown;
}
