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
  if (launched) {
    await run('kill', [String(launched)]);
    // It writes its settings and caches into the prefix while it goes: remove the prefix after.
    for (let i = 0; i < 50 && existsSync(`/proc/${launched}`); i++) await sleep(100);
  }
  rmSync(prefix, { recursive: true, force: true, maxRetries: 3 });
}, { timeout: 15000 });

async function waitFor(what, fn, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(200);
  }
}

// Distinct colours in the window (a few hundred for the empty frame, tens of thousands with a
// photograph) and the photographs in the strip: the 96 px row above the status bar (1.75rem), cut
// into 4 px columns. Text and borders give a column a few dozen colours, a thumbnail a hundred and
// more; a run of such columns at least a tile's half wide is one photograph shown.
async function coloursShown(id, file) {
  const shot = await run('import', ['-window', id, file], { timeout: 15000 });
  if (shot.code !== 0) return { window: 0, tiles: 0 };
  const r = await run('convert', [file, '-format', '%k %w %h', 'info:'], { timeout: 15000 });
  const [all, w, h] = r.stdout.trim().split(' ').map(Number);
  const cols = await run('convert', [file, '-crop', `${w}x90+0+${h - 121}`, '+repage', '-crop', '4x90', '+repage', '-format', '%k ', 'info:'], { timeout: 15000 });
  let tiles = 0;
  let width = 0;
  for (const k of [...cols.stdout.trim().split(' ').map(Number), 0]) {
    if (k >= 70) width++;
    else {
      if (width >= 8) tiles++;
      width = 0;
    }
  }
  return { window: all || 0, tiles };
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

  // The source view paints the first photograph, the strip both thumbnails once they arrive.
  const shot = path.join(artifactsDir, 'install-open-with.png');
  let seen;
  await waitFor('photographs painted', async () => {
    seen = await coloursShown(id, shot);
    return seen.window > 20000 && seen.tiles === photos.length;
  }, 30000).catch((e) => {
    throw new Error(`${e.message}: ${JSON.stringify(seen)}`);
  });
});
