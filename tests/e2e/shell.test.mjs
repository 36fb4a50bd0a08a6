// End-to-end: the real window, its page, the bridge, the menu and the single-instance hand-over.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { startApp, invoke, record, waitForEvents, events, run, sleep, binary, artifactsDir } from './harness.mjs';

let app;

before(async () => {
  mkdirSync(artifactsDir, { recursive: true });
  app = await startApp();
}, { timeout: 60000 });

after(async () => {
  if (app) await app.stop();
}, { timeout: 30000 });

test('ping answers pong through the bridge; unknown names are not found', { timeout: 20000 }, async () => {
  assert.deepEqual(await invoke(app, 'ping'), { ok: true, value: 'pong' });
  assert.deepEqual(await invoke(app, 'PING'), { ok: false, error: 'Command PING not found' });
});
