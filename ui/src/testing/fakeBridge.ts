// A stand-in for the native shell in tests: typed handlers per command, every call recorded.
// Replies travel as JSON text like the real ones, so a store never shares an object with a test.
import type { CommandArgs, CommandName, CommandReply } from '../types/commands';

export type FakeHandler<K extends CommandName> = (
  args: CommandArgs<K>,
) => CommandReply<K> | Promise<CommandReply<K>>;
export type FakeHandlers = { [K in CommandName]?: FakeHandler<K> };

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeBridge {
  calls: FakeCall[];
  /** The argument objects of every call of one command, in call order. */
  argsOf<K extends CommandName>(cmd: K): CommandArgs<K>[];
  on<K extends CommandName>(cmd: K, handler: FakeHandler<K>): void;
  uninstall(): void;
}

export function installFakeBridge(handlers: FakeHandlers = {}): FakeBridge {
  const table: Record<string, ((args: unknown) => unknown) | undefined> = { ...handlers } as never;
  const calls: FakeCall[] = [];
  const postMessage = async (m: FakeCall): Promise<unknown> => {
    calls.push({ cmd: m.cmd, args: JSON.parse(JSON.stringify(m.args)) });
    const h = table[m.cmd];
    if (!h) throw `Command ${m.cmd} not found`;
    const reply = await h(m.args);
    return JSON.stringify(reply ?? null);
  };
  window.webkit = { messageHandlers: { invoke: { postMessage } } };
  return {
    calls,
    argsOf: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args as never),
    on: (cmd, handler) => {
      table[cmd] = handler as never;
    },
    uninstall: () => {
      delete window.webkit;
    },
  };
}

/** A promise with its resolve and reject at hand, for replies a test answers later. */
export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
