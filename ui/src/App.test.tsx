import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import App from './App';
import { dispatchNativeEvent } from './bridge';

afterEach(() => {
  cleanup();
  delete window.webkit;
});

describe('App', () => {
  it('subscribes before it takes the pending files and shows both kinds once', async () => {
    const calls: string[] = [];
    const postMessage = vi.fn(async (m: { cmd: string }) => {
      calls.push(m.cmd);
      // A hand-over that arrives while the take is in flight must still show.
      dispatchNativeEvent('open-files', ['/late.jpg']);
      return m.cmd === 'take_pending_open_files' ? '["/early.jpg","/late.jpg"]' : 'null';
    });
    window.webkit = { messageHandlers: { invoke: { postMessage } } };
    render(<App />);
    await screen.findByText('/early.jpg');
    expect(calls).toEqual(['take_pending_open_files']);
    expect(screen.getAllByText('/late.jpg')).toHaveLength(1);
    act(() => dispatchNativeEvent('open-files', ['/second.png']));
    expect(screen.getByText('/second.png')).toBeTruthy();
  });

  it('treats a failing take as an empty list', async () => {
    window.webkit = { messageHandlers: { invoke: { postMessage: vi.fn(() => Promise.reject(new Error('x'))) } } };
    render(<App />);
    expect(await screen.findByText('Bereit')).toBeTruthy();
    expect(screen.queryByTestId('opened-files')).toBeNull();
  });
});
