// End-to-end journeys through the whole program, one per mode, each from a fresh data folder with
// real photographs: what is set through the window is written by it, the files are read back with
// tiffinfo, identify, exiftool, pdfinfo, pdfimages and qpdf, and a restart finds the settings kept.
// Screenshots of each journey's key moments go to tests/artifacts/journeys/.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import {
  startApp, invoke, run, sleep, artifactsDir, pressKeys, screenshot, waitFor, chooseInGtk, Key,
} from './harness.mjs';
import { testJpegs } from './photos.mjs';

const ENGLISH = { LANG: 'en_US.UTF-8', LANGUAGE: 'en' };
const shots = path.join(artifactsDir, 'journeys');
let app = null;
const runDirs = new Set();

after(async () => {
  if (app) await app.stop();
  if (!process.env.VRL_E2E_KEEP) for (const dir of runDirs) rmSync(dir, { recursive: true, force: true, maxRetries: 3 });
}, { timeout: 30000 });

async function launch(options) {
  // One program at a time: a second start under the same application id only hands its files over.
  if (app) await app.stop();
  app = null;
  app = await startApp(options);
  runDirs.add(app.runDir);
  return app;
}

/** Stops the program and starts it again on the same data folder; callers first wait for their files. */
async function restart(options = {}) {
  return launch({ ...options, reuse: app });
}

// ---- the page ----

const js = (script, ...args) => app.session.executeScript(script, ...args);
const css = (selector) => ({ css: selector });
const testId = (id) => css(`[data-testid="${id}"]`);
const find = (locator) =>
  waitFor(`element ${JSON.stringify(locator)}`, async () => (await app.session.findElements(locator))[0] ?? null);
const click = async (locator) => {
  const el = await find(locator);
  // The sidebar scrolls on its own; WebDriver does not always bring an element in it into view.
  await js('arguments[0].scrollIntoView({ block: "center" })', el);
  await el.click();
};
const present = async (id) => (await app.session.findElements(testId(id))).length > 0;
const textOf = (id) => js(`return document.querySelector('[data-testid="${id}"]')?.textContent ?? null`);
const valueOf = (selector) => js('return document.querySelector(arguments[0])?.value ?? null', selector);
const checked = (id) => js(`return document.querySelector('[data-testid="${id}"]')?.checked ?? null`);
const pressed = (selector) => js('return document.querySelector(arguments[0])?.getAttribute("aria-pressed")', selector);
const dataDir = () => path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen');
const readStore = (name) => {
  const file = path.join(dataDir(), name);
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
};
const settingsOnDisk = (what, check) =>
  waitFor(`settings.json: ${what}`, () => {
    const s = readStore('settings.json');
    return s && check(s) ? s : null;
  }, 8000);

async function shot(name) {
  mkdirSync(shots, { recursive: true });
  await sleep(300);
  await screenshot(path.join(shots, `${name}.png`));
}

const stripState = () =>
  js(`return [...document.querySelectorAll('[data-testid=filmstrip-item]')].map((e) => ({
    path: e.dataset.path, active: e.dataset.active === 'true', thumb: !!e.querySelector('img') }));`);
const waitForStrip = (paths) =>
  waitFor(`${paths.length} loaded tiles`, async () => {
    const s = await stripState();
    return s.length === paths.length && s.every((i, k) => i.thumb && i.path === paths[k]) ? s : null;
  }, 60000);
const pictureShown = () =>
  waitFor('the picture shown', () => js(`const i = document.querySelector('[data-testid=canvas-picture]');
    return !!(i && i.complete && i.naturalWidth > 0);`), 30000);

/** The page's language, chosen in the settings dialog as a person would; kept by the page. */
async function setLanguage(lang) {
  await js('window.__vrlEmit("menu-action", "settings")');
  await click(css(`[data-setting="language"] [data-value="${lang}"]`));
  await waitFor('the language', async () => (await js('return localStorage.getItem("vrl-language")')) === lang);
  await closeSettings();
}

async function closeSettings() {
  if (!(await present('settings-dialog'))) return;
  await (await app.session.findElement(testId('settings-dialog'))).sendKeys(Key.ESCAPE);
  await waitFor('the settings dialog to close', async () => !(await present('settings-dialog')));
}

/** Opens the sidebar section titled by one of the texts. */
async function openSection(titles) {
  const r = await js(
    `const s = [...document.querySelectorAll('[data-testid=sidebar-section]')]
       .find((e) => arguments[0].includes(e.querySelector('.vrl-section-title')?.textContent));
     if (!s) return 'missing';
     if (s.dataset.open !== 'true') s.querySelector('button').click();
     s.scrollIntoView({ block: 'start' });
     return 'ok';`,
    titles,
  );
  assert.equal(r, 'ok', `section ${titles.join(' / ')}`);
}

async function chooseOption(selectId, value) {
  await click(css(`[data-testid="${selectId}"] option[value="${value}"]`));
  await waitFor(`${selectId} = ${value}`, async () => (await valueOf(`[data-testid="${selectId}"]`)) === value);
}

async function setChecked(id, on) {
  if ((await checked(id)) !== on) await click(testId(id));
  await waitFor(`${id} ${on ? 'ticked' : 'unticked'}`, async () => (await checked(id)) === on);
}

const sizeFields = () =>
  js(`const v = (id) => Number(document.querySelector('[data-testid=' + id + '] input')?.value);
    return { widthMm: v('size-width'), heightMm: v('size-height'), frameDepthMm: v('size-frame-depth'),
      overlapMm: v('size-overlap'), backMarginMm: v('size-back-margin') };`);

const exportIdle = async () =>
  !(await present('export-cancel')) && /\(Ctrl\+E\)$/.test((await textOf('export-single')) ?? '');

/** Waits until the single export writing `file` has ended and shows its result. */
async function singleExportResult(file, ms = 60000) {
  await waitFor(`${path.basename(file)} written and the export ended`, async () =>
    existsSync(file) && (await exportIdle()) && (await present('export-result')), ms);
  assert.equal(await js('return document.querySelector("[data-testid=export-result]").dataset.outputPath'), file);
  const [w, h] = (await textOf('export-result-size')).replace(' px', '').split(' x ').map(Number);
  return { w, h };
}

async function openCalibration() {
  if (await present('calibration-dialog')) return;
  if (!(await present('settings-dialog'))) await js('window.__vrlEmit("menu-action", "settings")');
  const settings = await find(testId('settings-dialog'));
  await (await settings.findElement({ xpath: ".//button[contains(., 'Manage') or contains(., 'Verwalten')]" })).click();
  await find(testId('calibration-dialog'));
}

async function closeCalibration() {
  if (await present('cal-close-x')) await click(testId('cal-close-x'));
  await waitFor('the calibration dialog to close', async () => !(await present('calibration-dialog')));
  await closeSettings();
}

// ---- the files ----

const px = (mm, dpi) => Math.round((mm / 25.4) * dpi);

async function tiffGeometry(file) {
  const info = await run('tiffinfo', [file], { timeout: 30000 });
  assert.equal(info.code, 0, info.stderr);
  const dims = /Image Width: (\d+) Image Length: (\d+)/.exec(info.stdout);
  const res = /Resolution: ([\d.]+), ([\d.]+) pixels\/inch/.exec(info.stdout);
  assert.ok(dims && res, info.stdout);
  assert.equal(res[1], res[2], 'the same resolution both ways');
  const compression = /Compression Scheme: (\S+)/.exec(info.stdout)?.[1];
  return { width: Number(dims[1]), height: Number(dims[2]), dpi: Number(res[1]), compression };
}

const iccName = async (file) =>
  (await run('exiftool', ['-q', '-q', '-s', '-s', '-s', '-ICC_Profile:ProfileDescription', file], { timeout: 30000 })).stdout.trim();

async function imageSize(file) {
  const r = await run('identify', ['-format', '%w %h', file], { timeout: 30000 });
  assert.equal(r.code, 0, r.stderr);
  return r.stdout.trim().split(' ').map(Number);
}

/**
 * The print resolution and sheet of an export without a crop (the source's centred crop at the
 * canvas aspect), or at a given resolution.
 */
function expectedSheet([srcW, srcH], c, factors = { length: 1, width: 1 }, fixedDpi = null) {
  const a = c.widthMm / c.heightMm;
  const cropW = srcW / srcH > a ? Math.min(Math.round(a * srcH), srcW) : srcW;
  const cropH = srcW / srcH > a ? srcH : Math.min(Math.round(srcW / a), srcH);
  const pw = c.widthMm + 2 * c.overlapMm;
  const ph = c.heightMm + 2 * c.overlapMm;
  let dpi = Math.min(Math.round(cropW / (pw / 25.4)), Math.round(cropH / (ph / 25.4)), c.outputDpi);
  if (dpi < 73) dpi = 72;
  if (fixedDpi) dpi = fixedDpi;
  // Lengthwise the height runs along the roll; the margins take the mean of the two factors.
  const k = (factors.length + factors.width) / 2;
  const edge = 2 * Math.round(((c.frameDepthMm - c.overlapMm) * k / 25.4) * dpi) + 2 * Math.round((c.backMarginMm * k / 25.4) * dpi);
  return {
    width: Math.round(((factors.width * pw) / 25.4) * dpi) + edge,
    height: Math.round(((factors.length * ph) / 25.4) * dpi) + edge,
    dpi,
  };
}

/** ImageMagick's reading of a part of an image: `fx` over the crop `geometry`. */
async function measure(file, geometry, fx, extra = []) {
  const r = await run('convert', [file, '-crop', geometry, '+repage', ...extra, '-format', fx, 'info:'], { timeout: 30000 });
  assert.equal(r.code, 0, r.stderr);
  return r.stdout.trim();
}

const darkPixels = async (file, geometry) =>
  Math.round(Number(await measure(file, geometry, '%[fx:w*h*(1-mean)]', ['-colorspace', 'Gray', '-threshold', '30%'])));

const meanRgb = async (file, geometry) =>
  (await measure(file, geometry, '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]')).split(' ').map(Number);

/** Pixels that differ between two crops of a file, the second mirrored left to right. */
async function mirrorMismatch(file, left, right, work) {
  const a = path.join(work, 'a.png');
  const b = path.join(work, 'b.png');
  assert.equal((await run('convert', [file, '-crop', left, '+repage', a], { timeout: 30000 })).code, 0);
  assert.equal((await run('convert', [file, '-crop', right, '+repage', '-flop', b], { timeout: 30000 })).code, 0);
  const r = await run('compare', ['-metric', 'AE', a, b, 'null:'], { timeout: 30000 });
  return Number(r.stderr.trim().split(' ')[0]);
}

/**
 * What the single journey chose, found in a written TIFF sheet: the mirror wrap, the fold marks,
 * the label's text and the red logo in the bottom back margin, no hanging points in the top one.
 */
async function checkSheetMarks(tiff, g, c, work) {
  const a = px(c.backMarginMm, g.dpi);
  const k = px(c.frameDepthMm - c.overlapMm, g.dpi); // mirrored band
  const b = a + px(c.frameDepthMm, g.dpi); // sheet edge to the fold
  // Mirror wrap: the left band beyond the 3 px feather is the face's first columns turned over.
  const rows = g.height - 2 * (a + k) - 40;
  const mismatch = await mirrorMismatch(tiff, `${k - 3}x${rows}+${a}+${a + k + 20}`, `${k - 3}x${rows}+${a + k + 3}+${a + k + 20}`, work);
  assert.equal(mismatch, 0, 'the left band mirrors the face');
  // Fold marks: the line colour at the fold in the top back margin.
  const fold = await measure(tiff, `1x1+${b}+${Math.floor(px(5, g.dpi) / 2)}`, '%[pixel:p{0,0}]');
  assert.match(fold, /^s?rgba?\(91,156,245\)$/, `fold mark ${fold}`);
  // The label's black text in the bottom back margin from the fold on, left of the logo; none in
  // the top margin.
  const cut = px(1, g.dpi);
  const strip = (y) => `${px(80, g.dpi)}x${a - cut - 2}+${b}+${y}`;
  const labelDark = await darkPixels(tiff, strip(g.height - a + 2));
  const topDark = await darkPixels(tiff, strip(cut));
  assert.ok(labelDark > 200, `label text in the bottom margin: ${labelDark} dark pixels`);
  assert.equal(topDark, 0, 'nothing black in the top margin');
  // The red logo centred in the bottom back margin.
  const red = await meanRgb(tiff, `8x8+${Math.round(g.width / 2) - 4}+${g.height - Math.round(a / 2) - 4}`);
  assert.ok(red[0] > 0.9 && red[1] < 0.15 && red[2] < 0.15, `logo ${red}`);
}

// ---- the journeys ----

test('single image: opened through the GTK dialog, a preset, mirror wrap, markers, label and logo; TIFF and PDF read back; kept after a restart', { timeout: 240000 }, async () => {
  // A photograph that carries a colour profile (one of the set does).
  const jpegs = testJpegs();
  const profiles = await Promise.all(jpegs.map(iccName));
  const photo = jpegs[Math.max(0, profiles.findIndex((name) => name !== ''))];
  const sourceIcc = profiles[jpegs.indexOf(photo)];
  await launch();
  await setLanguage('de');
  const work = path.join(app.runDir, 'single');
  mkdirSync(work, { recursive: true });

  // Ctrl+O is the menu's: the GTK open dialog, answered through the X server.
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+o']);
  await chooseInGtk('Öffnen', photo);
  await waitForStrip([photo]);
  await pictureShown();

  await openSection(['Voreinstellungen', 'Presets']);
  await chooseOption('preset-select', 'builtin-quick-standard');
  await waitFor('the preset size', async () => (await valueOf('[data-testid=size-select]')) === '600x400');
  const canvas = await sizeFields();
  assert.deepEqual(canvas, { widthMm: 600, heightMm: 400, frameDepthMm: 20, overlapMm: 3, backMarginMm: 20 });

  await openSection(['Kantenerweiterung', 'Edge Wrap']);
  await click(testId('wrap-mirror'));
  assert.equal(await pressed('[data-testid=wrap-mirror]'), 'true');
  await openSection(['Markierungen', 'Markers']);
  for (const id of ['markers-fold', 'markers-cut', 'markers-staples']) await setChecked(id, true);
  // Hanging points off: the top back margin then holds nothing black inside the cut.
  await setChecked('markers-hanging', false);
  await openSection(['Randbeschriftung', 'Edge Labels']);
  await setChecked('edge-label-customText', true);
  const label = await find(testId('edge-label-custom-text'));
  await label.clear();
  await label.sendKeys('Reise 19');
  await js('arguments[0].blur()', label);

  // The logo through GTK's file chooser: a red 400 x 200 picture.
  const logo = path.join(work, 'Logo Rot.png');
  assert.equal((await run('convert', ['-size', '400x200', 'xc:#ff0000', logo])).code, 0);
  await openSection(['Rückseite / Logo', 'Backside / Logo']);
  await click(testId('logo-add'));
  await chooseInGtk('Logo auswählen', logo);
  await waitFor('the selected logo', async () => (await app.session.findElements(css('[data-testid=logo-row][aria-selected=true]'))).length === 1, 30000);
  await shot('single-1-settings-de');
  await click({ xpath: "//button[normalize-space(.)='Druckvorschau']" });
  await waitFor('the print preview', () => js('return document.querySelector("[data-testid=picture-area]")?.dataset.view === "print"'));
  await pictureShown();
  await sleep(1000);
  await shot('single-2-print-preview-de');
  await click({ xpath: "//button[normalize-space(.)='Quellbild']" });

  // TIFF through Ctrl+E and the GTK save dialog: the typed name gets its extension.
  await click(css('[data-testid="export-format"] [data-value="tiff"]'));
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+e']);
  await chooseInGtk('Exportieren', path.join(work, 'leinwand'));
  const tiff = path.join(work, 'leinwand.tiff');
  const shown = await singleExportResult(tiff);
  await shot('single-3-exported-tiff-de');
  await run('convert', [path.join(work, 'leinwand.tiff'), '-resize', '1200x1200', path.join(shots, 'single-tiff-file.png')], { timeout: 30000 });
  const g = await tiffGeometry(tiff);
  assert.deepEqual([g.width, g.height], [shown.w, shown.h], 'the size the panel shows');
  assert.equal(g.compression, 'LZW');
  assert.deepEqual(await imageSize(tiff), [g.width, g.height]);
  // The source's colour profile goes into the print file unchanged.
  assert.equal(await iccName(tiff), sourceIcc);
  assert.notEqual(sourceIcc, '', 'a photograph with a profile');
  // The sheet: face + 2 x (frame depth + back margin) = 680 x 480 mm at the written resolution.
  const sheetMm = [600 + 2 * (20 + 20), 400 + 2 * (20 + 20)];
  // Each of the five parts is rounded to whole pixels on its own.
  const slackMm = (2.5 / g.dpi) * 25.4;
  assert.ok(Math.abs((g.width / g.dpi) * 25.4 - sheetMm[0]) < slackMm, `${g.width} px at ${g.dpi} dpi`);
  assert.ok(Math.abs((g.height / g.dpi) * 25.4 - sheetMm[1]) < slackMm, `${g.height} px at ${g.dpi} dpi`);
  const quality = Number.parseInt((await textOf('quality-dpi')) ?? '', 10);
  if (Number.isFinite(quality)) assert.equal(quality, g.dpi, 'the quality panel names the written resolution');

  await checkSheetMarks(tiff, g, canvas, work);

  // PDF: the same sheet on a page of the sheet's size in points.
  await click(css('[data-testid="export-format"] [data-value="pdf"]'));
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+e']);
  await chooseInGtk('Exportieren', path.join(work, 'leinwand'));
  const pdf = path.join(work, 'leinwand.pdf');
  assert.deepEqual(await singleExportResult(pdf), shown, 'the same sheet as the TIFF');
  assert.equal((await run('qpdf', ['--check', pdf], { timeout: 30000 })).code, 0, 'qpdf finds the file sound');
  const info = await run('pdfinfo', [pdf]);
  const page = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info.stdout);
  assert.ok(page, info.stdout);
  assert.equal(/Pages:\s+(\d+)/.exec(info.stdout)[1], '1');
  const pts = sheetMm.map((mm) => (mm / 25.4) * 72);
  const slackPt = (slackMm / 25.4) * 72;
  assert.ok(Math.abs(Number(page[1]) - pts[0]) < slackPt && Math.abs(Number(page[2]) - pts[1]) < slackPt, `page ${page[1]} x ${page[2]} pts, sheet ${pts}`);
  // The page is the sheet's pixels at its resolution.
  assert.ok(Math.abs(Number(page[1]) - (g.width / g.dpi) * 72) < 0.01, `page width ${page[1]} pts`);
  const images = (await run('pdfimages', ['-list', pdf])).stdout.trim().split('\n').slice(2).map((l) => l.trim().split(/\s+/));
  assert.equal(images.length, 1);
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
  assert.deepEqual([Number(images[0][3]), Number(images[0][4])], [g.width, g.height]);
  assert.equal(images[0][8], 'jpeg');
  assert.equal(Math.round(Number(images[0][12])), g.dpi);
  // The page's picture is the TIFF's sheet, JPEG-compressed: the same way up, the same colours.
  assert.equal((await run('pdfimages', ['-j', pdf, path.join(work, 'page')])).code, 0);
  const psnr = await run('compare', ['-metric', 'PSNR', tiff, path.join(work, 'page-000.jpg'), 'null:'], { timeout: 60000 });
  assert.ok(Number.parseFloat(psnr.stderr) > 30, `PSNR of the PDF's picture against the TIFF: ${psnr.stderr}`);

  const stored = await settingsOnDisk('the journey\'s choices', (s) => s.exportFormat === 'pdf' && s.selectedLogoId && s.edgeLabelConfig.enabled);
  assert.equal(stored.edgeLabelConfig.customText, 'Reise 19');
  assert.equal(stored.markerConfig.showHangingPoints, false);

  // Without a photograph: a newly opened one would take a standard size of its own.
  await restart();
  // German section titles: the language is kept too.
  await openSection(['Canvas-Größe']);
  assert.deepEqual(await sizeFields(), canvas);
  assert.equal(await pressed('[data-testid="export-format"] [data-value="pdf"]'), 'true');
  await openSection(['Markierungen']);
  assert.equal(await checked('markers-hanging'), false);
  assert.equal(await checked('markers-fold'), true);
  await openSection(['Randbeschriftung']);
  assert.equal(await checked('edge-label-customText'), true);
  assert.equal(await valueOf('[data-testid=edge-label-custom-text]'), 'Reise 19');
  await openSection(['Rückseite / Logo']);
  const row = await waitFor('the logo selected again', async () => (await app.session.findElements(css('[data-testid=logo-row][aria-selected=true]')))[0], 10000);
  assert.equal(await js('return arguments[0].querySelector("span").textContent', row), 'Logo Rot');
  await shot('single-4-after-restart-de');

  // The kept choices reach the next file: the photograph opened again (it takes a standard size of
  // its own) and exported as TIFF.
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+o']);
  await chooseInGtk('Öffnen', photo);
  await waitForStrip([photo]);
  await pictureShown();
  await click(css('[data-testid="export-format"] [data-value="tiff"]'));
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+e']);
  await chooseInGtk('Exportieren', path.join(work, 'wieder'));
  const next = path.join(work, 'wieder.tiff');
  await singleExportResult(next);
  const g2 = await tiffGeometry(next);
  const face = await sizeFields();
  assert.deepEqual({ ...face, widthMm: 600, heightMm: 400 }, canvas, 'frame depth, overlap and back margin kept');
  assert.ok(Math.abs((g2.width / g2.dpi) * 25.4 - (face.widthMm + 2 * (face.frameDepthMm + face.backMarginMm))) < (2.5 / g2.dpi) * 25.4, `${g2.width} px at ${g2.dpi} dpi`);
  await checkSheetMarks(next, g2, face, work);
});

test('batch of five photographs with a 1.02 / 0.98 profile: every file carries the factors; the profile is still active after a restart', { timeout: 240000 }, async () => {
  const photos = testJpegs().slice(0, 5);
  assert.equal(photos.length, 5, 'five test photographs');
  await launch({ args: photos, env: ENGLISH });
  await setLanguage('en');
  await waitForStrip(photos);
  const saved = await invoke(app, 'save_calibration_profile', {
    profile: {
      id: '', name: 'Journey 1.02/0.98', factorLength: 1.02, factorWidth: 0.98, testWidthMm: 500, testLengthMm: 500,
      defaultOrientation: null, notes: '', createdAt: '',
    },
  });
  assert.equal(saved.ok, true, saved.error);
  const profile = saved.value;
  await js('window.__vrlEmit("menu-action", "settings")');
  await click(css(`[data-testid=settings-dialog] select option[value="${profile.id}"]`));
  await settingsOnDisk('the profile active', (s) => s.activeCalibrationProfileId === profile.id);
  await closeSettings();

  const out = path.join(app.runDir, 'batch');
  mkdirSync(out);
  assert.equal(await textOf('export-batch'), 'Export 5 images');
  await click(testId('export-batch'));
  await chooseInGtk('Choose output folder', `${out}/`);
  // The profile stretches differently along and across the roll: each image's way is asked for.
  await find(testId('print-orientation-dialog'));
  assert.equal(await textOf('batch-counter'), 'Image 1 of 5');
  await click(testId('orientation-card-lengthwise'));
  await click(testId('apply-to-all'));
  await shot('batch-1-orientation-dialog-en');
  await click(testId('orientation-start'));
  await waitFor('five batch files', () => readdirSync(out).filter((f) => f.endsWith('.tiff')).length === 5, 120000);
  await waitFor('the batch to end', async () => !(await present('export-cancel')), 60000);
  await shot('batch-2-done-en');
  assert.equal(readdirSync(out).length, 5, 'no temporary files left');

  const edges = await sizeFields();
  const { value: settings } = await invoke(app, 'load_settings');
  for (const photo of photos) {
    const stem = path.basename(photo, path.extname(photo));
    const name = readdirSync(out).find((f) => f.startsWith(`${stem}_canvas_`));
    const m = /_canvas_(\d+)x(\d+)_mirror\.tiff$/.exec(name ?? '');
    assert.ok(m, `a file for ${stem}: ${readdirSync(out)}`);
    const c = { ...edges, widthMm: Number(m[1]), heightMm: Number(m[2]), outputDpi: settings.canvasConfig.outputDpi };
    const source = await imageSize(photo);
    const want = expectedSheet(source, c, { length: 1.02, width: 0.98 });
    const plain = expectedSheet(source, c);
    const g = await tiffGeometry(path.join(out, name));
    assert.deepEqual({ width: g.width, height: g.height, dpi: g.dpi }, want, `${name} from ${source.join(' x ')}`);
    // The picture 2 % shorter across and 2 % longer along the roll than without the profile.
    assert.ok(g.width < plain.width && g.height > plain.height, `${name}: ${g.width} x ${g.height} against ${plain.width} x ${plain.height}`);
  }

  await restart({ env: ENGLISH });
  await js('window.__vrlEmit("menu-action", "settings")');
  await waitFor('the profile selected again', async () => (await valueOf('[data-testid=settings-dialog] select')) === profile.id);
  await shot('batch-3-after-restart-settings-en');
  await closeSettings();
  assert.equal(readStore('calibration_profiles.json').find((p) => p.id === profile.id)?.factorLength, 1.02);
});

const panelRects = () =>
  js(`return [...document.querySelectorAll('[data-testid^="panel-rect-"]')].map((e) => JSON.parse(e.dataset.rect));`);
const panelSizes = () =>
  js(`return [...document.querySelectorAll('[data-testid^="panel-row-"]')].map((row) =>
    [...row.querySelectorAll('input')].map((i) => Number(i.value)));`);

/** Each panel's file: its size and resolution from its rectangle of the source and its panel size. */
async function checkPanelFiles(folder, photo, source) {
  const stem = path.basename(photo, path.extname(photo));
  const sizes = await panelSizes();
  const rects = await panelRects();
  const { value: settings } = await invoke(app, 'load_settings');
  const c = settings.canvasConfig;
  const files = sizes.map(([w, h], i) => `${stem}_${w}x${h}mm_teil${i + 1}von${sizes.length}.tiff`);
  assert.deepEqual(readdirSync(folder).sort(), [...files].sort());
  const geometry = [];
  for (let i = 0; i < files.length; i++) {
    // Whole pixels inside the source, as the export cuts them.
    const [x, y, w, h] = rects[i].map((v) => Math.max(0, Math.round(v)));
    const cropW = Math.min(Math.max(1, w), source[0] - Math.min(x, source[0] - 1));
    const cropH = Math.min(Math.max(1, h), source[1] - Math.min(y, source[1] - 1));
    const m = c.overlapMm;
    let dpi = Math.min(Math.round(cropW / ((sizes[i][0] + 2 * m) / 25.4)), Math.round(cropH / ((sizes[i][1] + 2 * m) / 25.4)), c.outputDpi);
    if (dpi < 73) dpi = 72;
    const edge = 2 * px(Math.max(c.frameDepthMm - m, 0), dpi) + 2 * px(c.backMarginMm, dpi);
    const want = { width: px(sizes[i][0] + 2 * m, dpi) + edge, height: px(sizes[i][1] + 2 * m, dpi) + edge, dpi };
    const g = await tiffGeometry(path.join(folder, files[i]));
    assert.deepEqual({ width: g.width, height: g.height, dpi: g.dpi }, want, files[i]);
    geometry.push(g);
  }
  return geometry;
}

test('multi-panel: three panels kept in a preset, exported with "Export all panels" and read back; the preset brings them back after a restart', { timeout: 240000 }, async () => {
  const [photo] = testJpegs();
  const source = await imageSize(photo);
  await launch({ args: [photo] });
  await setLanguage('de');
  await pictureShown();
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+2']);
  await find(testId('multipanel-panel'));
  await waitFor('three rectangles', async () => (await panelRects()).length === 3);
  // The middle panel made wider, as a person types it.
  const width = await find(css('[data-testid="panel-row-1"] input'));
  await js('arguments[0].scrollIntoView({ block: "center" })', width);
  await width.click();
  await js('arguments[0].select()', width);
  await width.sendKeys('500');
  await js('arguments[0].blur(); document.body.focus()', width);
  await waitFor('the wider middle panel', async () => (await panelSizes())[1][0] === 500);
  const sizes = await panelSizes();
  await waitFor('a wider middle rectangle', async () => {
    const r = await panelRects();
    return r.length === 3 && r[1][2] / r[1][3] > r[0][2] / r[0][3] + 0.1;
  });

  await openSection(['Voreinstellungen']);
  await click(testId('preset-save-toggle'));
  const name = await find(testId('preset-name'));
  await name.sendKeys('Wand Drei', Key.ENTER);
  const presetFile = await waitFor('the preset file', () => {
    const dir = path.join(dataDir(), 'presets');
    return existsSync(dir) ? readdirSync(dir).find((f) => f.endsWith('.json')) : null;
  });
  const preset = readStore(path.join('presets', presetFile));
  assert.equal(preset.appMode, 'multipanel');
  assert.deepEqual(preset.multiPanel.panels.map((p) => [p.widthMm, p.heightMm]), sizes);
  await shot('multipanel-1-three-panels-de');

  const first = path.join(app.runDir, 'panels-1');
  mkdirSync(first);
  await click(testId('export-multipanel'));
  await chooseInGtk('Zielordner wählen', `${first}/`);
  await find(testId('multipanel-export-result'));
  assert.match(await textOf('multipanel-export-result'), /3 Panels exportiert/);
  await shot('multipanel-2-exported-de');
  const before = await checkPanelFiles(first, photo, source);
  assert.equal(before.length, 3);

  await restart({ args: [photo] });
  await pictureShown();
  await openSection(['Voreinstellungen']);
  await chooseOption('preset-select', preset.id);
  await find(testId('multipanel-panel'));
  await waitFor('the three panels of the preset', async () => JSON.stringify(await panelSizes()) === JSON.stringify(sizes));
  await waitFor('three rectangles', async () => (await panelRects()).length === 3);
  await shot('multipanel-3-preset-after-restart-de');
  const second = path.join(app.runDir, 'panels-2');
  mkdirSync(second);
  await click(testId('export-multipanel'));
  await chooseInGtk('Zielordner wählen', `${second}/`);
  await find(testId('multipanel-export-result'));
  const after = await checkPanelFiles(second, photo, source);
  assert.deepEqual(after, before, 'the same three files as before the restart');
});

const collageFrames = () =>
  js(`return [...document.querySelectorAll('[data-testid=collage-frame]')].map((e) => ({
    id: e.dataset.frameId, x: +e.dataset.x, y: +e.dataset.y, w: +e.dataset.w, h: +e.dataset.h, imageId: e.dataset.imageId }));`);
const collageFace = () =>
  js(`const c = document.querySelector('[data-testid=collage-canvas]');
    return { W: +c.dataset.widthMm, H: +c.dataset.heightMm, p: +c.dataset.paddingMm };`);

/** A range field moved to `value` as its own input event reports it. */
const setRange = (id, value) =>
  js(`const el = document.querySelector('[data-testid="${id}"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, arguments[0]);
    el.dispatchEvent(new Event('input', { bubbles: true }));`, String(value));

test('collage: a template filled by dragging strip images onto its frames, exported and read back; padding and template kept after a restart', { timeout: 240000 }, async () => {
  const photos = testJpegs().slice(0, 3);
  await launch({ args: photos, env: ENGLISH });
  await setLanguage('en');
  await waitForStrip(photos);
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+3']);
  await find(testId('collage-editor'));
  // A 10 mm padding first: the template is laid out inside it.
  await setRange('collage-padding', 10);
  await settingsOnDisk('the padding', (s) => s.canvasPaddingMm === 10);
  await click(css('[data-template-id="h-3"]'));
  const laid = await waitFor('three frames of "h-3"', async () => {
    const f = await collageFrames();
    return f.length === 3 && f.every((x) => !x.imageId) ? f : null;
  });
  const face = await collageFace();
  assert.equal(face.p, 10);
  assert.ok(Math.abs(laid[0].x - 10) < 1e-6 && Math.abs(laid[0].y - 10) < 1e-6, JSON.stringify(laid[0]));

  // Each strip image dragged onto its own frame with a real mouse drag.
  const tiles = await app.session.findElements(css('[data-testid=filmstrip-item] .vrl-filmstrip-tile'));
  for (let i = 0; i < 3; i++) {
    const to = await find(css(`[data-testid=collage-frame][data-frame-id="${laid[i].id}"]`));
    await app.session.actions({ async: true })
      .move({ origin: tiles[i] }).press()
      .move({ origin: tiles[i], x: 10, y: -10, duration: 30 })
      .move({ origin: to, x: -20, y: 0, duration: 60 })
      .move({ origin: to, duration: 30 })
      .release().perform();
  }
  const filled = await waitFor('a photograph in every frame', async () => {
    const f = await collageFrames();
    return f.length === 3 && f.every((x) => x.imageId) ? f : null;
  });
  assert.equal(new Set(filled.map((f) => f.imageId)).size, 3, 'three different photographs');
  await waitFor('photos drawn in the frames', async () =>
    (await js(`return document.querySelectorAll('[data-testid=collage-frame] .vrl-collage-frame-clip img').length`)) === 3);
  const hex = await find(testId('collage-bg-hex'));
  await hex.click();
  await hex.sendKeys('FF0000', Key.ENTER);
  await waitFor('a red canvas', async () =>
    (await js(`return getComputedStyle(document.querySelector('[data-testid=collage-canvas]')).backgroundColor`)) === 'rgb(255, 0, 0)');
  await click(testId('collage-save-template'));
  const template = await waitFor('the template file', () => readStore('collage_templates.json')?.[0]);
  assert.equal(template.items.length, 3);
  await shot('collage-1-filled-en');

  const out = path.join(app.runDir, 'collage', 'wand');
  mkdirSync(path.dirname(out), { recursive: true });
  await click(testId('export-collage'));
  await chooseInGtk('Export', out);
  const file = `${out}.tiff`;
  await waitFor('the collage written', async () => existsSync(file) && (await present('export-result')), 90000);
  await shot('collage-2-exported-en');
  const c = await sizeFields();
  const g = await tiffGeometry(file);
  // The face with its overlap band, the mirrored border (depth - overlap) and the back margin, at 300 dpi.
  const band = c.frameDepthMm - c.overlapMm;
  assert.equal(g.dpi, 300);
  assert.ok(Math.abs(g.width - (px(face.W + 2 * c.overlapMm, 300) + 2 * px(band, 300) + 2 * px(c.backMarginMm, 300))) <= 2, `width ${g.width}`);
  assert.ok(Math.abs(g.height - (px(face.H + 2 * c.overlapMm, 300) + 2 * px(band, 300) + 2 * px(c.backMarginMm, 300))) <= 2, `height ${g.height}`);
  // The red ground in the padding left of the first frame and between two frames; a photograph in a frame.
  const off = px(band, 300) + px(c.backMarginMm, 300) + px(c.overlapMm, 300);
  const at = (xMm, yMm) => `4x4+${off + px(xMm, 300) - 2}+${off + px(yMm, 300) - 2}`;
  const gap = (laid[0].x + laid[0].w + laid[1].x) / 2;
  for (const [x, y] of [[5, face.H / 2], [gap, face.H / 2]]) {
    const rgb = await meanRgb(file, at(x, y));
    assert.ok(rgb[0] > 0.97 && rgb[1] < 0.03 && rgb[2] < 0.03, `red ground at ${x}, ${y} mm: ${rgb}`);
  }
  const inFrame = await meanRgb(file, at(laid[1].x + laid[1].w / 2, face.H / 2));
  assert.ok(!(inFrame[0] > 0.97 && inFrame[1] < 0.03), `a photograph in the middle frame: ${inFrame}`);
  await run('convert', [file, '-resize', '1200x1200', path.join(shots, 'collage-file.png')], { timeout: 30000 });

  await restart({ args: photos, env: ENGLISH });
  await waitForStrip(photos);
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+3']);
  await find(testId('collage-editor'));
  assert.equal(await valueOf('[data-testid=collage-padding]'), '10', 'the padding kept');
  await find(css(`[data-template-id="${template.id}"]`));
  await click(css(`[data-template-id="${template.id}"]`));
  const again = await waitFor('the saved template laid out', async () => {
    const f = await collageFrames();
    return f.length === 3 ? f : null;
  });
  again.forEach((f, i) => ['x', 'y', 'w', 'h'].forEach((k) => assert.ok(Math.abs(f[k] - laid[i][k]) < 0.01, `frame ${i} ${k}: ${f[k]} vs ${laid[i][k]}`)));
  await shot('collage-3-after-restart-en');
});

test('calibration: the test pattern saved through the GTK dialog, a profile made from the measured sizes and used by the next export; still active after a restart', { timeout: 240000 }, async () => {
  const [photo] = testJpegs();
  await launch({ args: [photo] });
  await setLanguage('de');
  await pictureShown();
  const work = path.join(app.runDir, 'calibration');
  mkdirSync(work, { recursive: true });

  await openCalibration();
  await click(testId('cal-new'));
  assert.equal(await (await find(testId('cal-size-1'))).getAttribute('aria-pressed'), 'true');
  await click(testId('cal-next'));
  await click(testId('cal-export'));
  await chooseInGtk('Testbild speichern', path.join(work, 'muster'));
  const pattern = path.join(work, 'muster.jpg');
  await waitFor('the pattern file', () => existsSync(pattern), 30000);
  await waitFor('the export button back', async () => (await find(testId('cal-export'))).isEnabled(), 30000);
  // 500 x 500 mm at 150 dpi, with the sRGB profile embedded.
  assert.equal((await run('identify', ['-format', '%w %h %x %y %U', pattern])).stdout.trim(), '2953 2953 150 150 PixelsPerInch');
  assert.match((await run('exiftool', ['-s', '-s', '-s', '-ICC_Profile:ProfileDescription', pattern])).stdout.trim(), /^sRGB/);
  await run('convert', [pattern, '-resize', '600x600', path.join(shots, 'calibration-pattern.png')], { timeout: 30000 });
  await shot('calibration-1-pattern-saved-de');

  await click(testId('cal-next'));
  await click(testId('cal-next'));
  for (const [id, text] of [['cal-measured-length', '495'], ['cal-measured-width', '490'], ['cal-name', 'Reise Leinwand']]) {
    const el = await find(testId(id));
    await el.clear();
    await el.sendKeys(text);
  }
  assert.match(await textOf('cal-computed'), /\+1,01 %.*\+2,04 %|\+1\.01 %.*\+2\.04 %/);
  await shot('calibration-2-measured-de');
  await click(testId('cal-save-profile'));
  const row = await find(css('[data-testid="cal-profile"][data-name="Reise Leinwand"]'));
  assert.equal(await row.getAttribute('data-active'), 'true');
  const profile = readStore('calibration_profiles.json').find((p) => p.name === 'Reise Leinwand');
  assert.deepEqual([profile.factorLength, profile.factorWidth], [500 / 495, 500 / 490]);
  await settingsOnDisk('the new profile active', (s) => s.activeCalibrationProfileId === profile.id);
  await closeCalibration();

  // The next export: asked for its orientation, then scaled by the profile's factors.
  await js('document.activeElement?.blur()');
  await pressKeys(['ctrl+e']);
  await chooseInGtk('Exportieren', path.join(work, 'kalibriert'));
  await find(testId('print-orientation-dialog'));
  await click(testId('orientation-card-lengthwise'));
  await shot('calibration-3-orientation-de');
  await click(testId('orientation-start'));
  const file = path.join(work, 'kalibriert.tiff');
  const shown = await singleExportResult(file);
  const g = await tiffGeometry(file);
  assert.deepEqual([g.width, g.height], [shown.w, shown.h]);
  const c = await sizeFields();
  const factors = { length: profile.factorLength, width: profile.factorWidth };
  const want = expectedSheet(await imageSize(photo), { ...c, outputDpi: 300 }, factors, g.dpi);
  assert.deepEqual({ width: g.width, height: g.height, dpi: g.dpi }, want, `${JSON.stringify(c)} at ${g.dpi} dpi`);
  const plain = expectedSheet(await imageSize(photo), { ...c, outputDpi: 300 }, undefined, g.dpi);
  assert.ok(g.width > plain.width && g.height > plain.height, `${g.width} x ${g.height} against ${plain.width} x ${plain.height} without the profile`);

  await restart({ args: [photo] });
  await pictureShown();
  await openCalibration();
  const again = await find(css('[data-testid="cal-profile"][data-name="Reise Leinwand"]'));
  assert.equal(await again.getAttribute('data-active'), 'true');
  await shot('calibration-4-after-restart-de');
  await closeCalibration();
});
