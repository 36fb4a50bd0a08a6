import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { useUpdateStore } from '../../stores/useUpdateStore';
import type { UpdateCheckResult } from '../../types/records';
import { installFakeBridge } from '../../testing/fakeBridge';
import { UpdateBanner } from './UpdateBanner';

const answer = (over: Partial<UpdateCheckResult>): UpdateCheckResult => ({
  updateAvailable: true, latestVersion: '2.1.0', latestBuild: 12, currentVersion: '2.0.0', currentBuild: 3,
  downloadUrl: 'https://example.org/v.deb', releaseNotes: null, releaseDate: '', fileSize: null, ...over,
});

const initial = useUpdateStore.getState();
beforeAll(async () => {
  await i18n.changeLanguage('de');
});
afterEach(() => {
  cleanup();
  useUpdateStore.setState(initial, true);
  localStorage.clear();
});

describe('UpdateBanner', () => {
  it.each([
    [answer({}), 'Version 2.1.0 ist verfügbar (b12)', true],
    [answer({ latestBuild: 0 }), 'Version 2.1.0 ist verfügbar', true],
    [answer({ downloadUrl: null }), 'Version 2.1.0 ist verfügbar (b12)', false],
  ])('shows %o as "%s", clickable: %s', (info, text, clickable) => {
    useUpdateStore.setState({ updateInfo: info, dismissed: false });
    render(<UpdateBanner />);
    const banner = screen.getByTestId('update-banner');
    expect(banner.textContent).toContain(text);
    expect(banner.textContent?.includes(' (b')).toBe(info.latestBuild > 0);
    expect(screen.queryByText('Herunterladen') !== null).toBe(clickable);
    expect(banner.querySelector('.vrl-update-link') !== null).toBe(clickable);
    expect(screen.getByLabelText('Schliessen')).toBeTruthy();
  });

  it.each([
    ['no answer', null, false],
    ['no newer version', answer({ updateAvailable: false }), false],
    ['dismissed', answer({}), true],
  ])('shows nothing with %s', (_what, info, dismissed) => {
    useUpdateStore.setState({ updateInfo: info, dismissed });
    render(<UpdateBanner />);
    expect(screen.queryByTestId('update-banner')).toBeNull();
  });

  it('opens the download without closing the notice; the close button remembers the version', async () => {
    const bridge = installFakeBridge({ 'plugin:opener|open_url': () => null });
    useUpdateStore.setState({ updateInfo: answer({}), dismissed: false });
    render(<UpdateBanner />);
    fireEvent.click(screen.getByText('Herunterladen'));
    await Promise.resolve();
    expect(bridge.argsOf('plugin:opener|open_url')).toEqual([{ url: 'https://example.org/v.deb' }]);
    expect(screen.getByTestId('update-banner')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Schliessen'));
    expect(screen.queryByTestId('update-banner')).toBeNull();
    expect(localStorage.getItem('vrl-update-dismissed-version')).toBe('2.1.0');
    bridge.uninstall();
  });
});
