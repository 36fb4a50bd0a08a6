// Whether a newer version exists: asked at most once a day, the notice closable per version.
import { create } from 'zustand';
import { invoke } from '../bridge';
import type { UpdateCheckResult } from '../types/records';

export const LAST_CHECKED_KEY = 'vrl-update-last-checked';
export const DISMISSED_VERSION_KEY = 'vrl-update-dismissed-version';
export const UPDATE_CHECK_INTERVAL_MS = 24 * 60 * 60 * 1000;

export interface UpdateState {
  updateInfo: UpdateCheckResult | null;
  dismissed: boolean;
  checkForUpdates: () => Promise<void>;
  dismiss: () => void;
}

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // storage unavailable: the next start asks again
  }
}

export const useUpdateStore = create<UpdateState>()((set, get) => ({
  updateInfo: null,
  dismissed: false,

  checkForUpdates: async () => {
    const started = Date.now();
    // Leading digits only; text without them counts as never checked.
    const last = parseInt(read(LAST_CHECKED_KEY) ?? '0', 10);
    if (Number.isFinite(last) && started - last < UPDATE_CHECK_INTERVAL_MS) return;
    let info: UpdateCheckResult;
    try {
      info = await invoke('check_for_updates');
    } catch {
      return;
    }
    write(LAST_CHECKED_KEY, String(started));
    set({ updateInfo: info, dismissed: read(DISMISSED_VERSION_KEY) === info.latestVersion });
  },

  dismiss: () => {
    const info = get().updateInfo;
    if (info) write(DISMISSED_VERSION_KEY, info.latestVersion);
    set({ dismissed: true });
  },
}));
