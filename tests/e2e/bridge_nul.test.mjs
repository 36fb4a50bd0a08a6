// End-to-end: strings of the page cross the bridge whole. A NUL inside a command name, a string
// argument or an error text is part of it, never its end (WebKit's error messages are C strings:
// the shell marks such a text and its page-side wrapper restores it).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { startApp, artifactsDir } from './harness.mjs';

let app;

before(async () => {
  mkdirSync(artifactsDir, { recursive: true });
  app = await startApp();
}, { timeout: 60000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
}, { timeout: 30000 });

// Straight through the message handler, as any script of the page could call it.
async function post(cmd, args = {}) {
  return app.session.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     window.webkit.messageHandlers.invoke.postMessage({ cmd, args }).then(
       (value) => done({ ok: true, value }),
       (e) => done({ ok: false, error: typeof e === 'string' ? e : e && e.message, isError: e instanceof Error }));`,
    cmd,
    args,
  );
}

test('a command name with a NUL is not found under its whole name', { timeout: 20000 }, async () => {
  assert.deepEqual(await post('ping'), { ok: true, value: '"pong"' });
  const r = await post('ping\u0000x');
  assert.equal(r.ok, false);
  assert.equal(r.error, 'Command ping\u0000x not found');
  assert.equal(r.isError, true);
  const p = await post('plugin:window|is_fullscreen\u0000');
  assert.equal(p.error, 'Command plugin:window|is_fullscreen\u0000 not found');
  // Texts without a NUL are untouched.
  assert.equal((await post('PING')).error, 'Command PING not found');
});

test('string arguments and folder paths with a NUL are taken whole', { timeout: 20000 }, async () => {
  const png = path.join(app.runDir, 'a.png');
  writeFileSync(png, Buffer.from('89504e470d0a1a0a', 'hex'));
  const info = await post('load_image', { path: `${png}\u0000.jpg` });
  assert.equal(info.ok, false);
  assert.equal(info.error, `File not found: ${png}\u0000.jpg`);
  const folder = await post('plugin:opener|open_path', { path: `${app.runDir}\u0000/x` });
  assert.equal(folder.error, `Not a folder: ${app.runDir}\u0000/x`);
  const url = await post('plugin:opener|open_url', { url: 'https://example.org/\u0000x' });
  assert.equal(url.error, 'Not allowed to open https://example.org/\u0000x');
  assert.equal(existsSync(app.openedLog), false);  // nothing was handed to the default program
});
