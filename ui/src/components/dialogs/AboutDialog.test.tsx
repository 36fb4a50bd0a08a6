import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { installFakeBridge } from '../../testing/fakeBridge';
import { AboutDialog } from './AboutDialog';

afterEach(cleanup);

const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});

describe('AboutDialog', () => {
  it.each([
    ['succeeds', true, 1, 'Version 3.1.4 (Build 27)'],
    ['fails', false, 2, 'Version … (Build …)'],
  ])('asks for the application facts again on reopening only when the first answer %s', async (_what, ok, asks, line) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = installFakeBridge({
      get_app_info: () => {
        if (!ok) throw 'no info';
        return { version: '3.1.4', buildNumber: 27, buildDate: '2026-12-01' };
      },
    });
    const { rerender } = render(<AboutDialog open onClose={() => {}} />);
    await settle();
    expect(screen.getByRole('dialog').textContent).toContain(line);
    rerender(<AboutDialog open={false} onClose={() => {}} />);
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<AboutDialog open onClose={() => {}} />);
    await settle();
    expect(bridge.argsOf('get_app_info')).toHaveLength(asks);
    bridge.uninstall();
    vi.restoreAllMocks();
  });
});
