// The GTK save dialog completes a name without extension from the chosen filter, and asks before
// that completed name replaces an existing file (GTK itself only asks about the typed name).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, run, sleep, windowId, pressKeys } from './harness.mjs';

let app;
const dir = mkdtempSync(path.join(os.tmpdir(), 'vrl-save-'));

before(async () => {
  app = await startApp();
}, { timeout: 60000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
  rmSync(dir, { recursive: true, force: true });
}, { timeout: 30000 });

async function waitFor(what, check, ms = 15000) {
  const until = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v !== undefined && v !== null && v !== false) return v;
    if (Date.now() > until) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(150);
  }
}

async function visible(title) {
  const r = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { timeout: 5000 });
  return r.stdout.split('\n').filter(Boolean);
}

// Opens the save dialog from the page, types `name` into it and returns the dialog's answer.
async function save(name, { answerReplace } = {}) {
  await app.session.executeScript(`
    window.__saveAnswer = undefined;
    window.__vrlBridge.invoke('plugin:dialog|save', {
      title: 'Sichern', defaultPath: ${JSON.stringify(dir + '/')},
      filters: [{ name: 'TIFF', extensions: ['tiff', 'tif'] }],
    }).then((v) => { window.__saveAnswer = { value: v }; }, (e) => { window.__saveAnswer = { error: String(e) }; });`);
  const chooser = await windowId('Sichern');
  await sleep(400);
  await pressKeys(['ctrl+a'], chooser);
  await run('xdotool', ['type', '--delay', '12', name], { timeout: 20000 });
  await sleep(300);
  await pressKeys(['Return'], chooser);
  if (answerReplace !== undefined) {
    const before = await visible('Vorlumen');
    // The question is a second window titled like the main one, on top of it.
    const question = await waitFor('the replace question', async () => {
      const now = await visible('Vorlumen');
      return now.length > 1 ? now[now.length - 1] : false;
    });
    assert.ok(before.length >= 1);
    await pressKeys([answerReplace ? 'alt+o' : 'Escape'], question);
  }
  return waitFor('the dialog answer', () => app.session.executeScript('return window.__saveAnswer;'));
}

test('a name without extension gets the filter\'s; a matching one in any case stays', { timeout: 60000 }, async () => {
  assert.deepEqual(await save('druck'), { value: path.join(dir, 'druck.tiff') });
  assert.deepEqual(await save('druck2.TIF'), { value: path.join(dir, 'druck2.TIF') });
});

test('the completed name replaces an existing file only when the user agrees', { timeout: 60000 }, async () => {
  const target = path.join(dir, 'alt.tiff');
  writeFileSync(target, 'keep me');
  assert.deepEqual(await save('alt', { answerReplace: false }), { value: null });
  assert.equal(readFileSync(target, 'utf8'), 'keep me');
  assert.deepEqual(await save('alt', { answerReplace: true }), { value: target });
});
