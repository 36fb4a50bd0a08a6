import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import type { UpdateCheckResult } from '../types/records';
import { DISMISSED_VERSION_KEY, LAST_CHECKED_KEY, useUpdateStore } from './useUpdateStore';

const HOUR = 3600 * 1000;
const NOW = Date.UTC(2026, 5, 1, 12);

const answer = (over: Partial<UpdateCheckResult> = {}): UpdateCheckResult => ({
  updateAvailable: true,
  latestVersion: '26.0.8',
  latestBuild: 560,
  currentVersion: '26.0.7',
  currentBuild: 559,
  downloadUrl: 'https://example.org/v.deb',
  releaseNotes: null,
  releaseDate: '2026-06-01',
  fileSize: 1,
  ...over,
});

let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  useUpdateStore.setState({ updateInfo: null, dismissed: false });
  bridge = installFakeBridge({ check_for_updates: () => answer() });
});

afterEach(() => {
  bridge.uninstall();
  vi.useRealTimers();
});

describe('checkForUpdates', () => {
  it.each([
    ['never checked', null, 1],
    ['checked 25 hours ago', String(NOW - 25 * HOUR), 1],
    ['checked 23 hours ago', String(NOW - 23 * HOUR), 0],
    ['a stored time in the future (clock set back)', String(NOW + 2 * HOUR), 0],
    ['a stored text without digits', 'soon', 1],
  ])('%s: %i question(s)', async (_what, stored, calls) => {
    if (stored !== null) localStorage.setItem(LAST_CHECKED_KEY, stored);
    await useUpdateStore.getState().checkForUpdates();
    expect(bridge.argsOf('check_for_updates')).toHaveLength(calls);
    expect(useUpdateStore.getState().updateInfo !== null).toBe(calls === 1);
  });

  it('stores the time the check began, also when no update is available', async () => {
    bridge.on('check_for_updates', async () => {
      vi.setSystemTime(NOW + 5000);
      return answer({ updateAvailable: false });
    });
    await useUpdateStore.getState().checkForUpdates();
    expect(localStorage.getItem(LAST_CHECKED_KEY)).toBe(String(NOW));
    expect(useUpdateStore.getState().updateInfo?.updateAvailable).toBe(false);
  });

  it('changes nothing on a failure, so the next start asks again', async () => {
    localStorage.setItem(LAST_CHECKED_KEY, String(NOW - 25 * HOUR));
    bridge.on('check_for_updates', () => {
      throw 'Network error: timeout';
    });
    await useUpdateStore.getState().checkForUpdates();
    expect(localStorage.getItem(LAST_CHECKED_KEY)).toBe(String(NOW - 25 * HOUR));
    expect(useUpdateStore.getState().updateInfo).toBeNull();
  });
});

describe('dismiss', () => {
  it('hides the notice for that version in later runs, not for a newer one', async () => {
    await useUpdateStore.getState().checkForUpdates();
    useUpdateStore.getState().dismiss();
    expect(useUpdateStore.getState().dismissed).toBe(true);
    expect(localStorage.getItem(DISMISSED_VERSION_KEY)).toBe('26.0.8');

    localStorage.removeItem(LAST_CHECKED_KEY);
    useUpdateStore.setState({ updateInfo: null, dismissed: false });
    await useUpdateStore.getState().checkForUpdates();
    expect(useUpdateStore.getState().dismissed).toBe(true);

    localStorage.removeItem(LAST_CHECKED_KEY);
    bridge.on('check_for_updates', () => answer({ latestVersion: '26.0.9' }));
    await useUpdateStore.getState().checkForUpdates();
    expect(useUpdateStore.getState().dismissed).toBe(false);
  });
});
