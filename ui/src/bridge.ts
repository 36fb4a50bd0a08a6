// The page's bridge to the native shell: commands, events and the shell's facilities.
import type { CommandName, CommandReply, InvokeArgs } from './types/commands';

export type Unlisten = () => void;
export type EventHandler<T> = (payload: T) => void;

interface NativeInvokeHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: NativeInvokeHandler } };
    __vrlEmit?: (name: string, payload: unknown) => void;
  }
}

function nativeHandler(): NativeInvokeHandler | null {
  return window.webkit?.messageHandlers?.invoke ?? null;
}

// The native side rejects with its error text; the page always sees the bare text.
function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === 'object' && 'message' in e) return String((e as { message: unknown }).message);
  return String(e);
}

/** Calls a native command; resolves with its JSON result, rejects with the bare error text. */
export async function invoke<K extends CommandName>(cmd: K, ...[args]: InvokeArgs<K>): Promise<CommandReply<K>> {
  const handler = nativeHandler();
  if (!handler) throw 'The application shell is not available';
  let raw: unknown;
  try {
    raw = await handler.postMessage({ cmd, args: (args ?? {}) as Record<string, unknown> });
  } catch (e) {
    throw errorText(e);
  }
  if (typeof raw !== 'string') return raw as CommandReply<K>;
  try {
    return JSON.parse(raw) as CommandReply<K>;
  } catch {
    throw `Malformed reply to ${cmd}`;
  }
}

const listeners = new Map<string, Set<EventHandler<unknown>>>();

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  // Each subscription is its own entry, so the same function may be subscribed twice.
  const entry: EventHandler<unknown> = (payload) => handler(payload as T);
  set.add(entry);
  return () => {
    listeners.get(event)?.delete(entry);
  };
}

/** Delivers one event from the native side to its listeners, in subscription order. */
export function dispatchNativeEvent(name: string, payload: unknown): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (e) {
      console.error(`Listener of ${name} failed:`, e);
    }
  }
}

window.__vrlEmit = dispatchNativeEvent;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface MessageOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
}

export const dialog = {
  /** A path, a list of paths with `multiple`, or null when cancelled. */
  open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
    return invoke('plugin:dialog|open', { ...options });
  },
  save(options: SaveDialogOptions = {}): Promise<string | null> {
    return invoke('plugin:dialog|save', { ...options });
  },
  async message(message: string, options: MessageOptions = {}): Promise<void> {
    await invoke('plugin:dialog|message', { message, ...options });
  },
  ask(message: string, options: MessageOptions = {}): Promise<boolean> {
    return invoke('plugin:dialog|ask', { message, ...options });
  },
};

export const appWindow = {
  isFullscreen(): Promise<boolean> {
    return invoke('plugin:window|is_fullscreen');
  },
  async setFullscreen(fullscreen: boolean): Promise<void> {
    await invoke('plugin:window|set_fullscreen', { fullscreen });
  },
};

/** Opens an http, https, mailto or tel address in the default program. */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}

/** Opens a folder in the file manager. */
export async function openPath(path: string): Promise<void> {
  await invoke('plugin:opener|open_path', { path });
}

export interface DragDropEvent {
  type: 'enter' | 'over' | 'drop' | 'leave';
  paths: string[];
  position: { x: number; y: number } | null;
}

/** Files dragged over and dropped on the window. */
export function onDragDropEvent(handler: EventHandler<DragDropEvent>): Promise<Unlisten> {
  return listen<DragDropEvent>('drag-drop', handler);
}
