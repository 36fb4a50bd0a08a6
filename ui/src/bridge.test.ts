import { afterEach, describe, expect, it, vi } from 'vitest';
import { appWindow, dialog, dispatchNativeEvent, invoke, listen, onDragDropEvent, openUrl } from './bridge';

type Message = { cmd: string; args: Record<string, unknown> };

function installNative(answer: (m: Message) => Promise<unknown>) {
  const postMessage = vi.fn(answer);
  window.webkit = { messageHandlers: { invoke: { postMessage } } };
  return postMessage;
}

afterEach(() => {
  delete window.webkit;
});

describe('invoke', () => {
  it('sends the name and arguments and resolves with the parsed JSON reply', async () => {
    const post = installNative(async () => '{"a":[1,2],"b":null}');
    await expect(invoke('get_recent_files')).resolves.toEqual({ a: [1, 2], b: null });
    expect(post).toHaveBeenCalledWith({ cmd: 'get_recent_files', args: {} });
    await invoke('load_image', { path: '/a.jpg' });
    expect(post).toHaveBeenLastCalledWith({ cmd: 'load_image', args: { path: '/a.jpg' } });
    installNative(async () => '"pong"');
    await expect(invoke('ping')).resolves.toBe('pong');
    installNative(async () => 'null');
    await expect(invoke('cancel_export')).resolves.toBeNull();
  });

  it('sends an empty argument object when none is given', async () => {
    const post = installNative(async () => 'null');
    await invoke('take_pending_open_files');
    expect(post.mock.calls[0][0]).toEqual({ cmd: 'take_pending_open_files', args: {} });
  });

  it('rejects with the bare error text whatever form the native rejection takes', async () => {
    for (const rejection of [new Error('Command nope not found'), 'Command nope not found', { message: 'Command nope not found' }]) {
      installNative(() => Promise.reject(rejection));
      await expect(invoke('nope' as 'ping')).rejects.toBe('Command nope not found');
    }
  });

  it('rejects when not running inside the application', async () => {
    await expect(invoke('ping')).rejects.toBe('The application shell is not available');
  });
});

describe('events', () => {
  it('delivers to every listener in subscription order until it unsubscribes', async () => {
    const got: string[] = [];
    const u1 = await listen<string>('menu-action', (p) => got.push(`1:${p}`));
    const u2 = await listen<string>('menu-action', (p) => got.push(`2:${p}`));
    await listen<string>('open-files', () => got.push('other'));
    window.__vrlEmit!('menu-action', 'settings');
    u1();
    dispatchNativeEvent('menu-action', 'about');
    u2();
    dispatchNativeEvent('menu-action', 'export');
    expect(got).toEqual(['1:settings', '2:settings', '2:about']);
  });

  it('keeps delivering when one listener throws', async () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    const got: unknown[] = [];
    const u1 = await listen('x', () => {
      throw new Error('boom');
    });
    const u2 = await listen('x', (p) => got.push(p));
    dispatchNativeEvent('x', [1]);
    expect(got).toEqual([[1]]);
    expect(spy).toHaveBeenCalled();
    u1();
    u2();
    spy.mockRestore();
  });

  it('passes drop events with their paths', async () => {
    const drops: unknown[] = [];
    const u = await onDragDropEvent((e) => drops.push(e));
    dispatchNativeEvent('drag-drop', { type: 'drop', paths: ['/a.jpg'], position: { x: 1, y: 2 } });
    expect(drops).toEqual([{ type: 'drop', paths: ['/a.jpg'], position: { x: 1, y: 2 } }]);
    u();
  });
});

describe('shell facilities', () => {
  it('routes dialogs, window control and the opener to plugin calls', async () => {
    const post = installNative(async (m) => (m.cmd === 'plugin:dialog|open' ? '["/a.jpg","/b.png"]' : m.cmd.endsWith('ask') ? 'true' : 'null'));
    const filters = [{ name: 'Images', extensions: ['jpg', 'png'] }];
    await expect(dialog.open({ multiple: true, filters })).resolves.toEqual(['/a.jpg', '/b.png']);
    await expect(dialog.ask('Sicher?', { kind: 'warning' })).resolves.toBe(true);
    await dialog.save({ defaultPath: '/tmp/out.tiff' });
    await dialog.message('Hallo');
    await appWindow.setFullscreen(true);
    await openUrl('https://example.org');
    expect(post.mock.calls.map((c) => c[0])).toEqual([
      { cmd: 'plugin:dialog|open', args: { multiple: true, filters } },
      { cmd: 'plugin:dialog|ask', args: { message: 'Sicher?', kind: 'warning' } },
      { cmd: 'plugin:dialog|save', args: { defaultPath: '/tmp/out.tiff' } },
      { cmd: 'plugin:dialog|message', args: { message: 'Hallo' } },
      { cmd: 'plugin:window|set_fullscreen', args: { fullscreen: true } },
      { cmd: 'plugin:opener|open_url', args: { url: 'https://example.org' } },
    ]);
  });
});
