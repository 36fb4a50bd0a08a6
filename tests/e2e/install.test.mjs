// The installed program: `cmake --install` into a fresh prefix, started through its desktop entry
// with two photographs, as a desktop's "open with" does.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, readFileSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, run, sleep, artifactsDir } from './harness.mjs';
import { testJpegs } from './photos.mjs';

const prefix = mkdtempSync(path.join(os.tmpdir(), 'vrl-install-'));
const desktopId = 'org.vorlumen.Vorlumen';
const entry = path.join(prefix, 'share', 'applications', `${desktopId}.desktop`);
let launched = null;

after(async () => {
  if (launched) await run('kill', [String(launched)]);
  rmSync(prefix, { recursive: true, force: true });
});

async function waitFor(what, fn, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(200);
  }
}

// Distinct colours in the window: a few hundred for the empty frame, tens of thousands with photographs.
async function coloursShown(id, file) {
  const shot = await run('import', ['-window', id, file], { timeout: 15000 });
  if (shot.code !== 0) return 0;
  const r = await run('convert', [file, '-format', '%k', 'info:'], { timeout: 15000 });
  return Number(r.stdout.trim()) || 0;
}

test('installs the program, its entry, metadata and icons into a prefix', { timeout: 60000 }, async () => {
  const r = await run('cmake', ['--install', buildDir, '--prefix', prefix], { timeout: 60000 });
  assert.equal(r.code, 0, r.stderr);
  for (const f of [
    'bin/vorlumen',
    `share/applications/${desktopId}.desktop`,
    `share/metainfo/${desktopId}.metainfo.xml`,
    ...[16, 24, 32, 48, 64, 128, 256, 512].map((n) => `share/icons/hicolor/${n}x${n}/apps/${desktopId}.png`),
  ]) {
    assert.ok(existsSync(path.join(prefix, f)), `${f} installed`);
  }
  const text = readFileSync(entry, 'utf8');
  assert.match(text, /^Exec=vorlumen %F$/m);
  assert.match(text, /^MimeType=image\/jpeg;image\/png;image\/tiff;image\/webp;image\/heic;image\/heif;$/m);
  assert.match(text, /^StartupWMClass=Vorlumen$/m);
  assert.equal((await run('desktop-file-validate', [entry])).code, 0);
  const meta = await run('appstreamcli', ['validate', '--no-net', path.join(prefix, `share/metainfo/${desktopId}.metainfo.xml`)]);
  assert.equal(meta.code, 0, meta.stdout + meta.stderr);
  const icon = await run('identify', ['-format', '%wx%h', path.join(prefix, `share/icons/hicolor/256x256/apps/${desktopId}.png`)]);
  assert.equal(icon.stdout, '256x256');
});

test('the desktop entry opens the installed program with the photographs in its strip', { timeout: 90000 }, async () => {
  const photos = testJpegs().slice(0, 2);
  const dataHome = mkdtempSync(path.join(prefix, 'data-'));
  const env = {
    ...process.env,
    PATH: `${path.join(prefix, 'bin')}:${process.env.PATH}`,
    XDG_DATA_DIRS: `${path.join(prefix, 'share')}:/usr/share`,
    XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: path.join(dataHome, 'cache'),
    VRL_APP_ID: `${desktopId}.install${process.pid}`,
    VRL_UPDATE_FEED_URL: 'https://127.0.0.1:9/version.json',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1',
  };
  const r = await run('gio', ['launch', entry, ...photos], { env, timeout: 20000 });
  assert.equal(r.code, 0, r.stderr);

  const pid = await waitFor('the installed program runs', async () => {
    const p = await run('pgrep', ['-n', '-f', `^${path.join(prefix, 'bin', 'vorlumen')}|^vorlumen `]);
    return p.stdout.trim();
  }, 20000);
  launched = pid;
  const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  for (const p of photos) assert.ok(cmdline.includes(p), `${p} handed to the program`);

  const id = await waitFor('its window', async () => {
    const s = await run('xdotool', ['search', '--onlyvisible', '--pid', pid, '--name', '^Vorlumen$']);
    return s.stdout.split('\n').filter(Boolean).pop();
  }, 20000);
  const props = await run('xprop', ['-id', id, 'WM_CLASS', '_NET_WM_ICON']);
  assert.match(props.stdout, /WM_CLASS\(STRING\) = "vorlumen", "Vorlumen"/);
  assert.doesNotMatch(props.stdout, /_NET_WM_ICON:\s+not found/);

  // The strip and the source view paint the photographs once their thumbnails arrive.
  const shot = path.join(artifactsDir, 'install-open-with.png');
  await waitFor('photographs painted', async () => (await coloursShown(id, shot)) > 20000, 30000);
});
