// End-to-end: exports from the export panel in the real window with real photographs. Ctrl+E
// through the GTK save dialog (the typed name gets its extension), JPEG qualities compared, a
// large export cancelled with Esc, a batch of three, and a stretching calibration profile whose
// orientation is asked for, remembered and then used without asking. Files are read back with
// tiffinfo, identify and the profile store. VRL_SCREENSHOTS=1 also writes screenshots.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, invoke, run, sleep, artifactsDir, pressKeys, screenshot, windowId, Key, waitFor, onOneCore } from './harness.mjs';
import { testJpegs } from './photos.mjs';

const ENGLISH = { LANG: 'en_US.UTF-8', LANGUAGE: 'en' };
const shots = path.join(artifactsDir, 'export');
const wantShots = process.env.VRL_SCREENSHOTS === '1';
let app;
let photos;
let big;
let work;


const js = (script, ...args) => app.session.executeScript(script, ...args);
const css = (selector) => ({ css: selector });
const testId = (id) => css(`[data-testid="${id}"]`);
const find = (locator) =>
  waitFor(`element ${JSON.stringify(locator)}`, async () => (await app.session.findElements(locator))[0] ?? null);
const click = async (locator) => (await find(locator)).click();
const textOf = async (id) => js(`return document.querySelector('[data-testid="${id}"]')?.textContent ?? null`);
const present = async (id) => (await app.session.findElements(testId(id))).length > 0;
const dataDir = () => path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen');
const readJson = (name) => JSON.parse(readFileSync(path.join(dataDir(), name), 'utf8'));

async function shot(name) {
  if (!wantShots) return;
  mkdirSync(shots, { recursive: true });
  await sleep(300);
  await screenshot(path.join(shots, `${name}.png`));
}

/** Types a path into the GTK chooser titled `title` and confirms it. */
async function chooseInGtk(title, typed) {
  const chooser = await windowId(title);
  await sleep(400);
  // The location field: Ctrl+L opens it in a folder chooser and selects the name in a save dialog.
  await pressKeys(['ctrl+l', 'ctrl+a'], chooser);
  const r = await run('xdotool', ['type', '--delay', '12', typed], { timeout: 20000 });
  assert.equal(r.code, 0, r.stderr);
  await sleep(400);
  // GTK completes a typed folder inline (selected text): drop the completion, keep what was typed.
  await pressKeys(['Delete', 'Return'], chooser);
  await waitFor(`the chooser "${title}" to close`, async () => {
    const r2 = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { timeout: 5000 });
    return r2.stdout.trim() === '';
  }, 10000);
}

const idle = async () =>
  !(await present('export-cancel')) && /\(Ctrl\+E\)$/.test((await textOf('export-single')) ?? '');

/** Waits until the export writing `file` has ended, and returns its result line's size. */
async function exportResult(file, ms = 30000) {
  // The file appears only after the run began, so idle afterwards means this run has ended.
  await waitFor(`${path.basename(file)} written and the export ended`, async () => existsSync(file) && (await idle()) && (await present('export-result')), ms);
  assert.equal(await js(`return document.querySelector('[data-testid=export-result]').dataset.outputPath`), file);
  const [w, h] = (await textOf('export-result-size')).replace(' px', '').split(' x ').map(Number);
  return { w, h, format: await textOf('export-result-format') };
}

async function identify(file) {
  const r = await run('identify', ['-format', '%w %h %x %y %U %Q', file], { timeout: 30000 });
  assert.equal(r.code, 0, r.stderr);
  const [w, h, x, y, unit, q] = r.stdout.trim().split(' ');
  return { w: Number(w), h: Number(h), x: Number(x), y: Number(y), unit, q: Number(q) };
}

const stripState = () =>
  js(`return [...document.querySelectorAll('[data-testid=filmstrip-item]')].map((e) => ({
    path: e.dataset.path, active: e.dataset.active === 'true', thumb: !!e.querySelector('img') }));`);

async function activate(file) {
  await click(css(`[data-testid=filmstrip-item][data-path="${file}"] .vrl-filmstrip-tile`));
  await waitFor(`${path.basename(file)} active`, async () => (await stripState()).find((i) => i.path === file)?.active);
  await sleep(150);
}

async function chooseSize(value) {
  await click(css(`[data-testid="size-select"] option[value="${value}"]`));
  await waitFor(`size ${value}`, async () => (await js(`return document.querySelector('[data-testid="size-select"]').value`)) === value);
}

async function typeSize(id, mm) {
  const input = await find(css(`[data-testid="${id}"] input`));
  await input.clear();
  await input.sendKeys(String(mm), Key.ENTER);
}

async function openSettings() {
  if (!(await present('settings-dialog'))) await js('window.__vrlEmit("menu-action", "settings")');
  return find(testId('settings-dialog'));
}

async function closeSettings() {
  if (!(await present('settings-dialog'))) return;
  await (await app.session.findElement(testId('settings-dialog'))).sendKeys(Key.ESCAPE);
  await waitFor('the settings dialog to close', async () => !(await present('settings-dialog')));
}

async function useProfile(profile) {
  const saved = await invoke(app, 'save_calibration_profile', { profile });
  assert.equal(saved.ok, true, saved.error);
  const dlg = await openSettings();
  const option = await waitFor('the profile in the settings', async () => {
    const found = await dlg.findElements(css(`select option[value="${saved.value.id}"]`));
    return found[0] ?? null;
  });
  await option.click();
  await closeSettings();
  return saved.value;
}

before(async () => {
  photos = testJpegs().slice(0, 3);
  assert.equal(photos.length, 3, 'three test photographs');
  work = mkdtempSync(path.join(os.tmpdir(), 'vrl-export-e2e-'));
  // A 24 MP print source made from a real photograph, so that an export lasts long enough to cancel.
  big = path.join(work, 'gross.jpg');
  const made = await run('convert', [photos[0], '-resize', '6000x4000^', '-gravity', 'center', '-extent', '6000x4000', '-quality', '92', big], { timeout: 60000 });
  assert.equal(made.code, 0, made.stderr);
  app = await startApp({ args: [...photos, big], env: ENGLISH });
  await waitFor('four loaded tiles', async () => {
    const s = await stripState();
    return s.length === 4 && s.every((i) => i.thumb);
  }, 60000);
}, { timeout: 180000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
  if (work && !process.env.VRL_E2E_KEEP) rmSync(work, { recursive: true, force: true });
}, { timeout: 30000 });

test('Ctrl+E through the GTK save dialog: a typed name gets .tiff; the file has the size and resolution shown', { timeout: 90000 }, async () => {
  const out = path.join(work, 'single');
  mkdirSync(out);
  await activate(photos[0]);
  await chooseSize('600x400');
  await shot('export-panel-en');
  await pressKeys(['ctrl+e']);
  await chooseInGtk('Export', path.join(out, 'ctrl-e'));
  const file = path.join(out, 'ctrl-e.tiff');
  const shown = await exportResult(file);
  assert.ok(existsSync(file), `${file} written`);
  assert.deepEqual(readdirSync(out), ['ctrl-e.tiff'], 'no temporary file left');
  assert.match(shown.format, /^TIFF -- \d+\.\d MB$/);
  await shot('export-result-en');

  const id = await identify(file);
  assert.deepEqual([id.w, id.h], [shown.w, shown.h]);
  const info = await run('tiffinfo', [file]);
  assert.match(info.stdout, new RegExp(`Image Width: ${shown.w} Image Length: ${shown.h}`));
  assert.match(info.stdout, /Compression Scheme: LZW/);
  // The resolution written is the one the sheet was sized at: 700 x 500 mm of print.
  assert.equal(id.unit, 'PixelsPerInch');
  assert.equal(id.x, id.y);
  assert.ok(Math.abs((shown.w / id.x) * 25.4 - 700) < 0.5, `${shown.w} px at ${id.x} dpi is 700 mm`);
  assert.ok(Math.abs((shown.h / id.y) * 25.4 - 500) < 0.5, `${shown.h} px at ${id.y} dpi is 500 mm`);
  const quality = await textOf('quality-dpi');
  if (quality) assert.equal(Number.parseInt(quality, 10), Math.round(id.x), 'the quality panel names the written resolution');
});

test('JPEG at 80 and at 100: same pixels, the better quality makes the larger file', { timeout: 90000 }, async () => {
  const out = path.join(work, 'jpeg');
  mkdirSync(out);
  await click(css('[data-testid="export-format"] [data-value="jpeg"]'));
  const slider = await find(testId('jpeg-quality'));
  const files = {};
  for (const [key, q] of [[Key.HOME, 80], [Key.END, 100]]) {
    await slider.sendKeys(key);
    await waitFor(`quality ${q}`, async () => (await textOf('jpeg-quality-value')) === `${q}%`);
    await click(testId('export-single'));
    await chooseInGtk('Export', path.join(out, `q${q}`));
    const file = path.join(out, `q${q}.jpg`);
    const shown = await exportResult(file);
    assert.ok(existsSync(file), `${file} written`);
    const id = await identify(file);
    assert.deepEqual([id.w, id.h], [shown.w, shown.h]);
    assert.equal(id.q, q, 'the encoder quality read back from the file');
    files[q] = statSync(file).size;
  }
  assert.ok(files[100] > files[80] * 1.3, `q100 ${files[100]} bytes against q80 ${files[80]}`);
  await click(css('[data-testid="export-format"] [data-value="tiff"]'));
});

test('Esc cancels a large export: no file, no temporary file; the next export succeeds', { timeout: 120000 }, async () => {
  const out = path.join(work, 'cancel');
  mkdirSync(out);
  await activate(big);
  await typeSize('size-width', 5000);
  await typeSize('size-height', 3300);
  await waitFor('the large size', async () => (await js(`return document.querySelector('[data-testid="size-height"] input').value`)) === '3300');
  // A 140 MP sheet takes well under a second here; on one processor it lasts seconds, long
  // enough for the key press to arrive before the last cancel point, however fast the machine.
  await onOneCore(app, async () => {
    await click(testId('export-single'));
    await chooseInGtk('Export', path.join(out, 'gross'));
    // Once the worker reports its first step it has cleared the cancel flag; Esc now stops it.
    await waitFor('the export under way', async () => (await present('export-cancel')) && !(await idle()) && !/Ctrl\+E/.test(await textOf('export-single')), 20000);
    await pressKeys(['Escape']);
    await waitFor('the cancelled export to end', idle, 60000);
  });
  assert.equal(await present('export-result'), false, 'no result shown for a cancelled export');
  assert.deepEqual(readdirSync(out), [], 'neither the file nor a temporary file');

  // The next one, at a size ImageMagick agrees to read back.
  await typeSize('size-width', 2500);
  await typeSize('size-height', 1600);
  await waitFor('the smaller size', async () => (await js(`return document.querySelector('[data-testid="size-height"] input').value`)) === '1600');
  await click(testId('export-single'));
  await chooseInGtk('Export', path.join(out, 'gross'));
  const shown = await exportResult(path.join(out, 'gross.tiff'), 90000);
  const id = await identify(path.join(out, 'gross.tiff'));
  assert.deepEqual([id.w, id.h], [shown.w, shown.h]);
  assert.deepEqual(readdirSync(out), ['gross.tiff']);
});

test('a batch of three: one file each, each at its own size', { timeout: 120000 }, async () => {
  await js(`document.querySelector('[data-testid=filmstrip-item][data-path="${big}"] [data-testid=filmstrip-remove]').click()`);
  await waitFor('three tiles', async () => (await stripState()).length === 3);
  const sizes = { [photos[0]]: [300, 300], [photos[1]]: [450, 300], [photos[2]]: [600, 400] };
  for (const p of photos) {
    await activate(p);
    await chooseSize(sizes[p].join('x'));
  }
  const out = path.join(work, 'batch');
  mkdirSync(out);
  assert.equal(await textOf('export-batch'), 'Export 3 images');
  await click(testId('export-batch'));
  await chooseInGtk('Choose output folder', `${out}/`);
  await waitFor('three batch files', () => readdirSync(out).filter((f) => f.endsWith('.tiff')).length === 3, 60000);
  await waitFor('the batch to end', async () => !(await present('export-cancel')), 30000);
  const dims = [];
  for (const p of photos) {
    const [w, h] = sizes[p];
    const file = path.join(out, `${path.basename(p, path.extname(p))}_canvas_${w}x${h}_mirror.tiff`);
    assert.ok(existsSync(file), `${path.basename(file)} written`);
    const id = await identify(file);
    // The sheet is the face plus 2 x (frame depth 25 + back margin 25) on each side.
    assert.ok(Math.abs(id.w / id.h - (w + 100) / (h + 100)) < 0.01, `${path.basename(file)}: ${id.w} x ${id.h}`);
    dims.push(`${id.w}x${id.h}`);
  }
  assert.equal(new Set(dims).size, 3, `three sizes: ${dims.join(', ')}`);
  assert.deepEqual(readdirSync(out).sort(), readdirSync(out).filter((f) => f.endsWith('.tiff')).sort(), 'no temporary files');
});

test('a batch with a roll width opens the orientation dialog with its roll plan; cancel writes nothing', { timeout: 60000 }, async () => {
  await useProfile({
    id: '',
    name: 'E2E Rolle',
    factorLength: 1.02,
    factorWidth: 1.0,
    testWidthMm: 500,
    testLengthMm: 500,
    defaultOrientation: null,
    rollWidthMm: 1000,
    notes: '',
    createdAt: '',
  });
  const out = path.join(work, 'plan');
  mkdirSync(out);
  await click(testId('export-batch'));
  await chooseInGtk('Choose output folder', `${out}/`);
  await find(testId('print-orientation-dialog'));
  await find(testId('roll-plan'));
  assert.equal(await textOf('batch-counter'), 'Image 1 of 3');
  assert.match(await textOf('roll-width-value'), /^1000 mm$/);
  await shot('orientation-dialog-batch-plan-en');
  await click(testId('orientation-cancel'));
  await waitFor('the dialog to close', async () => !(await present('print-orientation-dialog')));
  await sleep(500);
  assert.deepEqual(readdirSync(out), []);
});

test('a 1.02 / 1.0 profile asks; crosswise remembered turns the file and the next export asks nothing', { timeout: 120000 }, async () => {
  const profile = await useProfile({
    id: '',
    name: 'E2E Stretch',
    factorLength: 1.02,
    factorWidth: 1.0,
    testWidthMm: 500,
    testLengthMm: 500,
    defaultOrientation: null,
    notes: '',
    createdAt: '',
  });
  const out = path.join(work, 'orientation');
  mkdirSync(out);
  await activate(photos[2]); // 600 x 400 from the batch test
  await click(testId('export-single'));
  await chooseInGtk('Export', path.join(out, 'standard'));
  await find(testId('print-orientation-dialog'));
  await click(testId('orientation-start')); // lengthwise, the recommendation
  const flat = await exportResult(path.join(out, 'standard.tiff'));
  assert.ok(flat.w > flat.h, `lengthwise ${flat.w} x ${flat.h}`);

  await pressKeys(['ctrl+e']);
  await chooseInGtk('Export', path.join(out, 'gedreht'));
  await find(testId('print-orientation-dialog'));
  await shot('orientation-dialog-single-en');
  await click(testId('orientation-card-crosswise'));
  await click(testId('remember-for-profile'));
  await click(testId('orientation-start'));
  const turned = await exportResult(path.join(out, 'gedreht.tiff'));
  const id = await identify(path.join(out, 'gedreht.tiff'));
  assert.deepEqual([id.w, id.h], [turned.w, turned.h]);
  // Width and height exchanged, and the stretch of the feed moves with it: lengthwise the height
  // runs along the feed, crosswise the width (the picture part by 2 %, the margins not).
  assert.ok(id.w < id.h, `crosswise ${id.w} x ${id.h}`);
  const crossStretch = id.h / flat.w;
  const flatStretch = flat.h / id.w;
  assert.ok(crossStretch > 1.005 && crossStretch < 1.021, `feed stretch ${crossStretch} (${id.h} / ${flat.w})`);
  assert.ok(Math.abs(crossStretch - flatStretch) < 0.003, `the same stretch both ways: ${crossStretch} against ${flatStretch}`);
  const stored = readJson('calibration_profiles.json');
  const list = Array.isArray(stored) ? stored : stored.profiles;
  assert.equal(list.find((p) => p.id === profile.id).defaultOrientation, 'crosswise');
  await waitFor('the orientation pill', async () => (await textOf('orientation-pill')) === 'Orientation: Rotated 90°');

  await pressKeys(['ctrl+e']);
  await chooseInGtk('Export', path.join(out, 'wieder'));
  const again = await exportResult(path.join(out, 'wieder.tiff'));
  assert.equal(await present('print-orientation-dialog'), false, 'no question the second time');
  assert.deepEqual([again.w, again.h], [turned.w, turned.h]);
  const id2 = await identify(path.join(out, 'wieder.tiff'));
  assert.deepEqual([id2.w, id2.h], [id.w, id.h]);
  await shot('export-panel-pill-en');
});

test('screenshots in German', { timeout: 30000, skip: !wantShots }, async () => {
  await openSettings();
  await click(css('[data-setting="language"] [data-value="de"]'));
  await closeSettings();
  await shot('export-panel-de');
  await click(css('[data-testid="export-format"] [data-value="jpeg"]'));
  await shot('export-panel-jpeg-de');
  await click(css('[data-testid="export-format"] [data-value="tiff"]'));
});
