// End-to-end: the page's frame in the real window with real photographs: start-up texts, sidebar,
// status bar, modes, settings persistence, the settings dialog, undo, drag and drop, the update notice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { execFileSync, spawn } from 'node:child_process';
import os from 'node:os';
import { By } from '../../ui/node_modules/selenium-webdriver/index.js';
import {
  startApp, run, sleep, artifactsDir, pressKeys, screenshot, mainWindowId, openedUris, repoRoot,
} from './harness.mjs';
import { testJpegs } from './photos.mjs';

// A German desktop: the web view takes its language from the locale, built once outside the repository.
function germanLocale() {
  const dir = path.join(os.homedir(), '.cache', 'vorlumen-test-locale');
  if (!existsSync(path.join(dir, 'de_DE.UTF-8'))) {
    mkdirSync(dir, { recursive: true });
    execFileSync('localedef', ['-i', 'de_DE', '-f', 'UTF-8', path.join(dir, 'de_DE.UTF-8')], { stdio: 'ignore', timeout: 60000 });
  }
  return dir;
}
const GERMAN = { LANG: 'de_DE.UTF-8', LC_ALL: 'de_DE.UTF-8', LOCPATH: germanLocale() };
const SECTIONS_DE = ['Voreinstellungen', 'Canvas-Größe', 'Qualität', 'Kantenerweiterung', 'Markierungen', 'Randbeschriftung', 'Rückseite / Logo'];

const apps = [];
const runDirs = new Set();
async function launch(options) {
  const app = await startApp(options);
  apps.push(app);
  runDirs.add(app.runDir);
  return app;
}
async function stop(app) {
  const i = apps.indexOf(app);
  if (i >= 0) apps.splice(i, 1);
  await app.stop();
}

before(() => mkdirSync(artifactsDir, { recursive: true }));
after(async () => {
  for (const app of [...apps]) await stop(app);
  for (const dir of runDirs) rmSync(dir, { recursive: true, force: true });
}, { timeout: 30000 });

const js = (app, script, ...args) => app.session.executeScript(script, ...args);
const textOf = (app, selector) => js(app, 'return document.querySelector(arguments[0])?.textContent ?? null', selector);
const dataFile = (app, name) => path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen', name);

async function waitFor(what, probe, ms = 15000) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    last = await probe();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`${what}: not within ${ms} ms (last: ${JSON.stringify(last)})`);
}

const sectionTitles = (app) =>
  js(app, 'return [...document.querySelectorAll("[data-testid=sidebar-section] .vrl-section-title")].map((e) => e.textContent)');
const appMode = (app) => js(app, 'return document.querySelector("[data-testid=app-root]").dataset.mode');
const widthField = (app) => app.session.findElement(By.css('[data-testid=size-width] input'));
const fieldValue = (app) => js(app, 'return document.querySelector("[data-testid=size-width] input").value');

// Types a value into the width field and leaves it, as a person does; the focus ends on the page.
async function typeWidth(app, value) {
  const field = await widthField(app);
  await field.click();
  await js(app, 'arguments[0].select()', field);
  await field.sendKeys(String(value));
  await js(app, 'arguments[0].blur(); document.body.focus()', field);
}

async function storedSettings(app) {
  const file = dataFile(app, 'settings.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
}

// Reference facts of a photograph from independent tools.
async function identify(file) {
  const r = await run('identify', ['-format', '%w %h', file]);
  const [w, h] = r.stdout.trim().split(' ').map(Number);
  return { w, h, bytes: statSync(file).size };
}
const fileSizeText = (bytes) =>
  bytes < 1024 ? `${bytes} B` : bytes < 1048576 ? `${(bytes / 1024).toFixed(1)} KB` : `${(bytes / 1048576).toFixed(1)} MB`;

test('a fresh start in German shows "Bereit" and the seven sidebar sections', { timeout: 60000 }, async () => {
  const app = await launch({ env: GERMAN });
  try {
    await waitFor('the status bar', async () => (await textOf(app, '[data-testid=status-bar]'))?.includes('Bereit'));
    assert.deepEqual(await sectionTitles(app), SECTIONS_DE);
    assert.equal(await js(app, 'return document.documentElement.hasAttribute("data-theme")'), false);
    assert.match(await textOf(app, '[data-testid=drop-zone]'), /Bild hierher ziehen oder/);
    assert.equal(await js(app, 'return localStorage.getItem("vrl-language")'), null, 'the first language is not stored');
    await screenshot(path.join(artifactsDir, 'frame-empty-dark-de.png'));
  } finally {
    await stop(app);
  }
});

test('a photograph named on the command line shows in the source view with its facts', { timeout: 90000 }, async () => {
  const [photo] = testJpegs();
  const facts = await identify(photo);
  const app = await launch({ env: GERMAN, args: [photo] });
  try {
    const line = await waitFor('the image line', () => textOf(app, '[data-testid=status-image]'), 30000);
    const name = path.basename(photo);
    assert.ok(line.startsWith(name), line);
    assert.ok(line.includes(`${facts.w} × ${facts.h}`), line);
    assert.ok(line.includes(fileSizeText(facts.bytes)), line);
    assert.match(line, /(\d+ DPI|DPI n\/a)/);
    // The source view draws the source preview (a data URL) at the photograph's proportions.
    const shown = await waitFor('the source picture', () =>
      js(app, `const i = document.querySelector('[data-testid=canvas-picture]');
               return i && i.complete && i.naturalWidth > 0 && getComputedStyle(i).opacity === '1'
                 ? { src: i.src.slice(0, 23), w: i.naturalWidth, h: i.naturalHeight, alt: i.alt } : null;`), 30000);
    assert.equal(shown.src, 'data:image/jpeg;base64,');
    assert.equal(shown.alt, name);
    assert.ok(Math.abs(shown.w / shown.h - facts.w / facts.h) < 0.01, JSON.stringify(shown));
    assert.equal(await js(app, 'return document.querySelector("[data-testid=picture-area]").dataset.view'), 'source');
    assert.ok((await sectionTitles(app)).includes('Bildinformation'));
    await screenshot(path.join(artifactsDir, 'frame-photo-dark-de.png'));

    // The print view (Ctrl+9 through the menu) with its loupe: a wheel notch is one zoom step.
    await js(app, 'document.activeElement?.blur()');
    await pressKeys(['ctrl+9']);
    await waitFor('the print picture', () =>
      js(app, `const a = document.querySelector('[data-testid=picture-area]');
               const i = document.querySelector('[data-testid=canvas-picture]');
               return a?.dataset.view === 'print' && i && i.complete && i.naturalWidth > 0 && i.src !== arguments[0] && getComputedStyle(i).opacity === '1';`,
      shown.src), 30000);
    await app.session.findElement(By.xpath('//label[contains(., "Lupe")]/input')).click();
    await app.session.findElement(By.xpath('//label[contains(., "Sichtbarer Bereich")]/input')).click();
    await waitFor('the loupe', () => js(app, 'return !!document.querySelector("[data-testid=magnifier]")'));
    const xdo = (...a) => run('xdotool', a, { timeout: 5000 });
    // Where the page lies on the screen: one move tells the offset of its client area.
    await js(app, 'window.__vrlMouse = null; window.addEventListener("mousemove", (e) => { window.__vrlMouse = [e.screenX - e.clientX, e.screenY - e.clientY, e.clientX, e.clientY]; });');
    await xdo('mousemove', '--sync', '700', '300');
    await xdo('mousemove', '--sync', '705', '305');
    const [, , cx, cy] = await waitFor('a mouse move', () => js(app, 'return window.__vrlMouse'));
    const dx = 705 - cx;
    const dy = 305 - cy;
    const box = await js(app, 'const r = document.querySelector("[data-testid=magnifier]").getBoundingClientRect(); return [r.left, r.top, r.width, r.height];');
    await xdo('mousemove', '--sync', String(Math.round(dx + box[0] + box[2] * 0.3)), String(Math.round(dy + box[1] + box[3] * 0.3)));
    const zoom = () => textOf(app, '.vrl-lens-zoom');
    assert.equal(await waitFor('the lens', zoom), '3.5×');
    await xdo('click', '4');
    await waitFor('one step in', async () => (await zoom()) === '4.2×', 3000);
    await xdo('click', '5');
    await xdo('click', '5');
    await waitFor('two steps out', async () => (await zoom()) === '2.9×', 3000);
    await sleep(300);
    assert.equal(await zoom(), '2.9×');
    await screenshot(path.join(artifactsDir, 'frame-print-loupe-dark-de.png'));

    // Multi-panel work in the print view: the assembly button and the panel stepper; the arrow keys step.
    await xdo('mousemove', '--sync', '1270', '790');
    await pressKeys(['ctrl+2']);
    await waitFor('the stepper', async () => (await textOf(app, '.vrl-stepper'))?.includes('Panel 1 / 3'), 20000);
    assert.ok(await js(app, 'return !!document.querySelector("[data-view=assembly]")'));
    await pressKeys(['Right']);
    await waitFor('panel 2', async () => (await textOf(app, '.vrl-stepper'))?.includes('Panel 2 / 3'), 5000);
    await waitFor('its preview', () => js(app, 'const i = document.querySelector("[data-testid=canvas-picture]"); return i && i.complete && getComputedStyle(i).opacity === "1";'), 20000);
    await screenshot(path.join(artifactsDir, 'frame-multipanel-print-dark-de.png'));
    await pressKeys(['ctrl+3']);
    await waitFor('the collage', async () => (await appMode(app)) === 'collage');
    await sleep(1500);
    await screenshot(path.join(artifactsDir, 'frame-collage-dark-de.png'));
  } finally {
    await stop(app);
  }
});

test('Ctrl+1, Ctrl+2 and Ctrl+3 switch the mode, each press once', { timeout: 60000 }, async () => {
  const app = await launch({ env: GERMAN });
  try {
    await waitFor('the page', async () => (await appMode(app)) === 'single');
    await js(app, 'document.activeElement?.blur()');
    for (const [keys, mode] of [[['ctrl+2'], 'multipanel'], [['ctrl+3'], 'collage'], [['ctrl+1'], 'single'], [['ctrl+3'], 'collage']]) {
      await pressKeys(keys);
      await waitFor(`mode ${mode}`, async () => (await appMode(app)) === mode);
      const pressed = await js(app, 'return document.querySelector(".vrl-mode[aria-pressed=true]")?.dataset.mode');
      assert.equal(pressed, mode);
    }
    // The multi-panel section is there only in its mode; the collage section only in collage mode.
    assert.ok((await sectionTitles(app)).includes('Collage'));
    assert.ok(!(await sectionTitles(app)).includes('Mehrteilig'));
    await pressKeys(['ctrl+2']);
    await waitFor('multi-panel section', async () => (await sectionTitles(app)).includes('Mehrteilig'));
    // One press, one action: Ctrl+B hides the sidebar, the next shows it again.
    await pressKeys(['ctrl+b']);
    await waitFor('sidebar hidden', async () => !(await js(app, 'return !!document.querySelector("[data-testid=sidebar]")')));
    await pressKeys(['ctrl+b']);
    await waitFor('sidebar shown', () => js(app, 'return !!document.querySelector("[data-testid=sidebar]")'));
  } finally {
    await stop(app);
  }
});

test('a width typed beyond its range is clamped, stored after a second and shown after a restart', { timeout: 90000 }, async () => {
  let app = await launch({ env: GERMAN });
  try {
    await waitFor('the width field', () => js(app, 'return !!document.querySelector("[data-testid=size-width] input")'));
    await typeWidth(app, 99999);
    assert.equal(await fieldValue(app), '10000');
    await waitFor('settings.json with the width', async () => (await storedSettings(app))?.canvasConfig?.widthMm === 10000, 5000);
    // Undo and redo through the X server's keys: the menu's accelerators, one step each.
    await typeWidth(app, 700);
    assert.equal(await fieldValue(app), '700');
    await pressKeys(['ctrl+z']);
    await waitFor('undone to 10000', async () => (await fieldValue(app)) === '10000', 5000);
    await pressKeys(['ctrl+z']);
    await waitFor('undone to 600', async () => (await fieldValue(app)) === '600', 5000);
    await pressKeys(['ctrl+shift+z']);
    await waitFor('redone to 10000', async () => (await fieldValue(app)) === '10000', 5000);
    // Ctrl+Z while typing in the field: the menu takes the key, the field's own undo answers it.
    const field = await widthField(app);
    await field.click();
    await js(app, 'arguments[0].select()', field);
    await field.sendKeys('777');
    await pressKeys(['ctrl+z']);
    await waitFor('the typing undone', async () => (await fieldValue(app)) === '10000', 5000);
    await js(app, 'arguments[0].blur()', field);
    await sleep(1500);
    assert.equal(await fieldValue(app), '10000', 'the page undo did not run as well');
    assert.equal((await storedSettings(app)).canvasConfig.widthMm, 10000);
    const reuse = app;
    await stop(app);
    app = await launch({ env: GERMAN, reuse });
    await waitFor('the stored width', async () => (await js(app, 'return document.querySelector("[data-testid=size-width] input")?.value')) === '10000');
  } finally {
    await stop(app);
  }
});

// Every command the page sends from now on, in order, as the page hands it to the native side.
async function recordCommands(app) {
  await js(app, `window.__vrlSent = [];
    const h = window.webkit.messageHandlers.invoke;
    // Held, so the engine keeps handing out this same (wrapped) handler object.
    window.__vrlHandlers = [window.webkit.messageHandlers, h];
    if (!h.__vrlWrapped) {
      const post = h.postMessage.bind(h);
      h.postMessage = (m) => { window.__vrlSent.push(m); return post(m); };
      h.__vrlWrapped = true;
    }`);
}

test('the settings dialog switches theme, units and language; the menu follows with its marks', { timeout: 120000 }, async () => {
  const app = await launch({ env: GERMAN });
  try {
    await waitFor('the page', () => textOf(app, '[data-testid=status-bar]'));
    await js(app, 'document.activeElement?.blur()');
    await pressKeys(['ctrl+comma']);
    const dialog = await waitFor('the settings dialog', () => js(app, 'return document.querySelector("[data-testid=settings-dialog]")'));
    assert.ok(dialog);
    assert.equal(await js(app, 'return document.activeElement === document.querySelector("[data-testid=settings-dialog]")'), true);
    await screenshot(path.join(artifactsDir, 'frame-settings-dark-de.png'));
    const choose = async (setting, value) => {
      await app.session.findElement(By.css(`[data-setting=${setting}] [data-value=${value}]`)).click();
      await waitFor(`${setting} ${value}`, () => js(app, `return document.querySelector('[data-setting=${setting}] [data-value=${value}]').getAttribute('aria-pressed') === 'true'`));
    };
    await choose('theme', 'light');
    assert.equal(await js(app, 'return document.documentElement.dataset.theme'), 'light');
    assert.equal(await js(app, 'return getComputedStyle(document.body).backgroundColor'), 'rgb(235, 237, 242)');
    await choose('units', 'imperial');
    // "Verwalten…" opens the calibration dialog over this one; Escape then closes only that one.
    await app.session.findElement(By.xpath('//button[.="Verwalten…"]')).click();
    await waitFor('the calibration dialog', () => js(app, 'return !!document.querySelector("[data-testid=calibration-dialog]")'));
    await screenshot(path.join(artifactsDir, 'frame-calibration-light-de.png'));
    await pressKeys(['Escape']);
    await waitFor('calibration closed', async () => !(await js(app, 'return !!document.querySelector("[data-testid=calibration-dialog]")')));
    assert.ok(await js(app, 'return !!document.querySelector("[data-testid=settings-dialog]")'), 'the settings stay open');
    await recordCommands(app);
    await choose('language', 'en');
    await waitFor('English texts', async () => (await textOf(app, '[data-testid=settings-dialog] h2')) === 'Settings');
    assert.equal(await js(app, 'return localStorage.getItem("vrl-language")'), 'en');
    // The page rebuilt the menu in English, then sent every check mark again.
    let sent = [];
    await waitFor('the marks after the rebuild', async () => {
      sent = await js(app, 'return window.__vrlSent.map((m) => m.cmd + " " + JSON.stringify(m.args))');
      return sent.filter((c) => c.startsWith('sync_menu_check')).length >= 14;
    }, 5000).catch((e) => {
      throw new Error(`${e.message}; sent: ${sent.join('; ')}`);
    });
    const at = sent.indexOf('set_menu_language {"lang":"en"}');
    assert.ok(at >= 0, sent.join('\n'));
    const marks = sent.slice(at + 1).filter((c) => c.startsWith('sync_menu_check'));
    for (const id of ['toggle_grid', 'snap_grid', 'snap_edges', 'grid_1', 'grid_5', 'grid_in_51'])
      assert.ok(marks.some((c) => c.includes(`"id":"${id}"`)), `${id} not sent again: ${marks}`);
    assert.ok(marks.includes('sync_menu_check {"id":"grid_5","checked":true}'), marks.join('\n'));
    await screenshot(path.join(artifactsDir, 'frame-settings-light-en.png'));
    // Escape closes it and the focus goes back to the page.
    await pressKeys(['Escape']);
    await waitFor('closed', async () => !(await js(app, 'return !!document.querySelector("[data-testid=settings-dialog]")')));
    await waitFor('theme and units stored', async () => {
      const s = await storedSettings(app);
      return s?.theme === 'light' && s?.units === 'imperial';
    }, 5000);
    assert.match(await textOf(app, '[data-testid=status-bar]'), /Ready/);
    assert.match(await textOf(app, '[data-testid=size-width]'), /in/);
    await screenshot(path.join(artifactsDir, 'frame-empty-light-en.png'));
    // The View menu in English with its grid sizes, marks as before.
    await pressKeys(['F10', 'Right', 'Right', ...Array(8).fill('Down'), 'Right']);
    await sleep(500);
    await screenshot(path.join(artifactsDir, 'frame-menu-en.png'));
    await pressKeys(['Escape', 'Escape', 'Escape']);
    // The About dialog from the menu's Help item, in English.
    await pressKeys(['F10', 'Left', 'Up', 'Return']);
    await waitFor('the About dialog', () => js(app, 'return document.querySelector("[data-testid=about-dialog]")?.textContent.includes("Build")'));
    await waitFor('the version', async () => !(await textOf(app, '[data-testid=about-dialog]')).includes('Version …'));
    await screenshot(path.join(artifactsDir, 'frame-about-light-en.png'));
    await pressKeys(['Escape']);
  } finally {
    await stop(app);
  }
});

// The drag source helper, built once per run from its C file.
async function dragSourceBinary(dir) {
  const out = path.join(dir, 'drag_source');
  if (existsSync(out)) return out;
  const flags = (await run('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'])).stdout.trim().split(/\s+/);
  const r = await run('cc', ['-o', out, path.join(repoRoot, 'tests', 'e2e', 'drag_source.c'), ...flags], { timeout: 60000 });
  if (r.code !== 0) throw new Error(`building the drag source failed: ${r.stderr}`);
  return out;
}

test('a photograph dragged onto the window shows the drop overlay and lands in the strip', { timeout: 90000 }, async () => {
  const photo = testJpegs()[1];
  const app = await launch({ env: GERMAN });
  const helper = spawn(await dragSourceBinary(app.runDir), ['1060', '620', photo], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  helper.stdout.on('data', (d) => { out += d; });
  try {
    await waitFor('the page', () => textOf(app, '[data-testid=drop-zone]'));
    await waitFor('the drag source', async () => out.includes('ready'), 10000);
    await sleep(300);
    const xdo = (...args) => run('xdotool', args, { timeout: 5000 });
    await xdo('mousemove', '--sync', '1120', '660');
    await xdo('mousedown', '1');
    for (const [x, y] of [[1110, 655], [1095, 645], [1060, 620], [950, 560], [800, 470], [700, 420], [690, 410]]) {
      await xdo('mousemove', String(x), String(y));
      await sleep(80);
    }
    await waitFor('the drop overlay', () => js(app, 'return !!document.querySelector("[data-testid=drop-overlay]")'), 5000);
    assert.equal(await js(app, 'return document.querySelector(".vrl-empty-card")?.classList.contains("vrl-empty-card-over")'), true);
    await screenshot(path.join(artifactsDir, 'frame-drop-dark-de.png'));
    await xdo('mouseup', '1');
    await waitFor('overlay gone', async () => !(await js(app, 'return !!document.querySelector("[data-testid=drop-overlay]")')), 5000);
    const name = path.basename(photo);
    await waitFor('the photograph in the strip', async () =>
      (await js(app, 'return [...document.querySelectorAll("[data-testid=filmstrip-item]")].map((e) => e.textContent + " " + (e.title || "")).join("|")')).includes(name), 20000);
    await waitFor('its facts in the status bar', async () => (await textOf(app, '[data-testid=status-image]'))?.startsWith(name), 20000);
  } finally {
    helper.kill('SIGTERM');
    await stop(app);
  }
});

// A local https feed with its own certificate, trusted through the test-only setting.
function makeCertificate(dir) {
  const key = path.join(dir, 'feed.key');
  const cert = path.join(dir, 'feed.pem');
  return run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '2',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { timeout: 30000 }).then((r) => {
    if (r.code !== 0) throw new Error(`openssl failed: ${r.stderr}`);
    return { key: readFileSync(key), cert: readFileSync(cert), certFile: cert };
  });
}

test('the update notice against a local https feed: download and close', { timeout: 90000 }, async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'vrl-feed-'));
  const { key, cert, certFile } = await makeCertificate(dir);
  const hits = [];
  const server = https.createServer({ key, cert }, (req, res) => {
    hits.push(req.url);
    res.setHeader('content-type', 'application/json');
    res.end(JSON.stringify({
      version: '99.1.0', build: 7, date: '2027-01-02', notes: 'n', notes_de: 'n',
      platforms: { 'linux-x86_64': { url: 'https://127.0.0.1:9/vorlumen-99.1.0.deb', size: 1234 } },
    }));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const feed = `https://127.0.0.1:${server.address().port}/version.json`;
  let app = await launch({ env: { ...GERMAN, VRL_UPDATE_FEED_URL: feed, VRL_UPDATE_CA_FILE: certFile } });
  try {
    const banner = await waitFor('the notice', () => textOf(app, '[data-testid=update-banner]'), 20000);
    assert.match(banner, /Version 99\.1\.0 ist verfügbar \(b7\)/);
    assert.deepEqual(hits, ['/version.json']);
    await screenshot(path.join(artifactsDir, 'frame-update-dark-de.png'));
    await app.session.findElement(By.css('.vrl-update-download')).click();
    await waitFor('the download handed to the browser', async () => openedUris(app).includes('https://127.0.0.1:9/vorlumen-99.1.0.deb'), 10000);
    assert.ok(await js(app, 'return !!document.querySelector("[data-testid=update-banner]")'), 'opening does not dismiss');
    await app.session.findElement(By.css('.vrl-update-close')).click();
    await waitFor('closed', async () => !(await js(app, 'return !!document.querySelector("[data-testid=update-banner]")')));
    assert.equal(await js(app, 'return localStorage.getItem("vrl-update-dismissed-version")'), '99.1.0');
    // Within a day of a successful check the next start asks nothing.
    const reuse = app;
    await stop(app);
    app = await launch({ reuse, env: { ...GERMAN, VRL_UPDATE_FEED_URL: feed, VRL_UPDATE_CA_FILE: certFile } });
    await waitFor('the page', () => textOf(app, '[data-testid=status-bar]'));
    await sleep(1000);
    assert.deepEqual(hits, ['/version.json']);
  } finally {
    await stop(app);
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a settings file that does not parse survives the edits that follow', { timeout: 60000 }, async () => {
  const first = await launch({ env: GERMAN });
  const file = dataFile(first, 'settings.json');
  await stop(first);
  mkdirSync(path.dirname(file), { recursive: true });
  const broken = '{ "theme": "light", "canvasConfig": { "widthMm": 300,, }\n';
  writeFileSync(file, broken);
  const app = await launch({ env: GERMAN, reuse: first });
  try {
    await waitFor('the width field', () => js(app, 'return !!document.querySelector("[data-testid=size-width] input")'));
    await typeWidth(app, 800);
    assert.equal(await fieldValue(app), '800');
    // The next save keeps the unreadable file aside, byte for byte, before it writes the new settings.
    await waitFor('the edit stored', async () => {
      try {
        return JSON.parse(readFileSync(file, 'utf8')).canvasConfig.widthMm === 800;
      } catch {
        return false;
      }
    }, 5000);
    assert.equal(readFileSync(`${file}.bad`, 'utf8'), broken);
  } finally {
    await stop(app);
  }
});

test('English, light, with a photograph: deleting a preset asks first and takes Enter once', { timeout: 120000 }, async () => {
  const [photo] = testJpegs();
  const app = await launch({ args: [photo] });
  try {
    await waitFor('the image line', () => textOf(app, '[data-testid=status-image]'), 30000);
    assert.match(await textOf(app, '[data-testid=toolbar]'), /Open/);
    await js(app, 'document.activeElement?.blur()');
    await pressKeys(['ctrl+comma']);
    await waitFor('the settings dialog', () => js(app, 'return !!document.querySelector("[data-testid=settings-dialog]")'));
    await app.session.findElement(By.css('[data-setting=theme] [data-value=light]')).click();
    await pressKeys(['Escape']);
    await waitFor('closed', async () => !(await js(app, 'return !!document.querySelector("[data-testid=settings-dialog]")')));
    await waitFor('the picture', () => js(app, 'const i = document.querySelector("[data-testid=canvas-picture]"); return i && getComputedStyle(i).opacity === "1";'), 20000);
    await screenshot(path.join(artifactsDir, 'frame-photo-light-en.png'));

    // The recent files list holds the photograph; choosing it keeps the one strip entry it has.
    const recent = await app.session.findElement(By.css('[aria-label="Recent files"]'));
    await waitFor('recent files', async () => (await recent.getAttribute('disabled')) === null, 10000);
    await recent.click();
    const entry = await waitFor('the entry', () => js(app, 'return document.querySelector(".vrl-recent-entry")'));
    assert.equal(await textOf(app, '.vrl-recent-path'), photo);
    await screenshot(path.join(artifactsDir, 'frame-recent-light-en.png'));
    await entry.click();
    await waitFor('the list closed', async () => !(await js(app, 'return !!document.querySelector(".vrl-recent-list")')));
    await sleep(500);
    assert.equal(await js(app, 'return document.querySelectorAll("[data-testid=filmstrip-item]").length'), 1);
    assert.match(await textOf(app, '[data-testid=status-image]'), new RegExp(`^${path.basename(photo).replace('.', '\\.')}`));

    // A preset of our own to delete.
    await app.session.findElement(By.css('[data-testid=preset-save-toggle]')).click();
    await app.session.findElement(By.css('[data-testid=preset-name]')).sendKeys('Gallery wall');
    await app.session.findElement(By.css('[data-testid=preset-submit]')).click();
    const deleteButton = await waitFor('the delete button', () => js(app, 'return document.querySelector("[data-testid=preset-delete]")'), 10000);
    const presetFiles = () => readdirSync(dataFile(app, 'presets')).filter((f) => f.endsWith('.json')).length;
    assert.equal(presetFiles(), 1);
    const confirmOpen = () => js(app, 'return !!document.querySelector("[data-testid=confirm-dialog]")');

    await deleteButton.click();
    await waitFor('the question', confirmOpen);
    assert.match(await textOf(app, '[data-testid=confirm-dialog]'), /"Gallery wall" – Are you sure\? This cannot be undone\./);
    assert.equal(await js(app, 'return document.activeElement === document.querySelector("[data-testid=confirm-dialog]")'), true);
    await screenshot(path.join(artifactsDir, 'frame-confirm-light-en.png'));
    // The menu's Ctrl+B does nothing behind the question.
    await pressKeys(['ctrl+b']);
    await sleep(300);
    assert.ok(await js(app, 'return !!document.querySelector("[data-testid=sidebar]")'));
    // Tab reaches Cancel first; Enter on it cancels.
    await pressKeys(['Tab']);
    assert.equal(await js(app, 'return document.activeElement?.textContent'), 'Cancel');
    await pressKeys(['Return']);
    await waitFor('cancelled', async () => !(await confirmOpen()));
    assert.equal(presetFiles(), 1);
    assert.equal(await js(app, 'return document.activeElement?.dataset.testid'), 'preset-delete', 'the focus went back');

    // Enter twice in a row confirms once.
    await recordCommands(app);
    await (await app.session.findElement(By.css('[data-testid=preset-delete]'))).click();
    await waitFor('the question again', confirmOpen);
    await run('xdotool', ['key', '--delay', '20', 'Return', 'Return'], { timeout: 5000 });
    await waitFor('confirmed', async () => !(await confirmOpen()));
    await sleep(500);
    assert.equal(presetFiles(), 0);
    const sent = await js(app, 'return window.__vrlSent.map((m) => m.cmd)');
    assert.equal(sent.filter((c) => c === 'delete_preset').length, 1, sent.join(' '));
  } finally {
    await stop(app);
  }
});
