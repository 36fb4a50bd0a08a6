/// <reference types="vite/client" />
import { describe, expect, it } from 'vitest';
import { COMMAND_NAMES } from './commands';

// The native command table and the shell's facilities, as text.
const native = Object.values(
  import.meta.glob<string>(['../../../src/lib/*_commands.cpp', '../../../src/shell/facilities.cpp'], {
    query: '?raw',
    import: 'default',
    eager: true,
  }),
).join('\n');

describe('command map', () => {
  it('names every native command and nothing the native side does not answer', () => {
    const table = [...native.matchAll(/(?:t\.add\(\s*\{|\b(?:path_command|no_args|one_arg(?:<[^>]+>)?|command)\()\s*"([a-z_]+)"/g)].map((m) => m[1]);
    const plugins = [...native.matchAll(/name == "(plugin:[a-z_|]+)"/g)].map((m) => m[1]);
    expect(table.length).toBeGreaterThan(30);
    expect([...COMMAND_NAMES].sort()).toEqual([...new Set([...table, ...plugins])].sort());
  });
});
