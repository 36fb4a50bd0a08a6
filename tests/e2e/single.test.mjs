// End-to-end: the single-image work in the real window with real photographs. Three photographs
// from the command line keep their own sizes; presets applied, saved, updated and deleted (files
// checked); a logo added through the GTK file chooser and found in an export's back margin.
// VRL_SCREENSHOTS=1 also writes screenshots of every panel in both languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, invoke, run, sleep, artifactsDir, pressKeys, screenshot, windowId, Key, waitFor } from './harness.mjs';
import { testJpegs, testPhotos } from './photos.mjs';

const shots = path.join(artifactsDir, 'single');
let app;
let photos;

const dataDir = () => path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen');
const presetFiles = () => {
  const dir = path.join(dataDir(), 'presets');
  return existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith('.json')).sort() : [];
};
const readPreset = (file) => JSON.parse(readFileSync(path.join(dataDir(), 'presets', file), 'utf8'));


const js = (script, ...args) => app.session.executeScript(script, ...args);
const testId = (id) => ({ css: `[data-testid="${id}"]` });
const find = (locator) =>
  waitFor(`element ${JSON.stringify(locator)}`, async () => (await app.session.findElements(locator))[0] ?? null);
const click = async (locator) => (await find(locator)).click();

const stripState = () =>
  js(`return [...document.querySelectorAll('[data-testid=filmstrip-item]')].map((e) => ({
    path: e.dataset.path, active: e.dataset.active === 'true', selected: e.dataset.selected === 'true',
    thumb: !!e.querySelector('img') }));`);
const sizeShown = () =>
  js(`return { key: document.querySelector('[data-testid=size-select]')?.value,
    width: document.querySelector('[data-testid=size-width] input')?.value,
    height: document.querySelector('[data-testid=size-height] input')?.value };`);

async function chooseOption(selectId, value) {
  await click({ css: `[data-testid="${selectId}"] option[value="${value}"]` });
  await waitFor(`${selectId} = ${value}`, async () => (await js(`return document.querySelector('[data-testid="${selectId}"]').value`)) === value);
}

async function activate(file) {
  await click({ css: `[data-testid=filmstrip-item][data-path="${file}"] .vrl-filmstrip-tile` });
  await waitFor(`${path.basename(file)} active`, async () => (await stripState()).find((i) => i.path === file)?.active);
  await sleep(150);
}

/** Opens (or closes) the sidebar section titled by one of the texts. */
async function setSection(titles, open = true) {
  const clicked = await js(
    `const [titles, open] = arguments;
     const s = [...document.querySelectorAll('[data-testid=sidebar-section]')]
       .find((e) => titles.includes(e.querySelector('.vrl-section-title')?.textContent));
     if (!s) return 'missing';
     if ((s.dataset.open === 'true') !== open) s.querySelector('button').click();
     return 'ok';`,
    titles,
    open,
  );
  assert.equal(clicked, 'ok', `section ${titles.join(' / ')}`);
}

/** The page's language, chosen in the settings dialog as a user would. */
async function setLanguage(lang) {
  await js('window.__vrlEmit("menu-action", "settings")');
  await click({ css: '[data-setting="language"] [data-value="' + lang + '"]' });
  await waitFor('the language', async () => (await js('return localStorage.getItem("vrl-language")')) === lang);
  await click({ css: '[data-testid=settings-dialog] .vrl-icon-btn' });
  await waitFor('the dialog closed', async () => (await app.session.findElements(testId('settings-dialog'))).length === 0);
}

async function shot(name) {
  mkdirSync(shots, { recursive: true });
  await sleep(250);
  await screenshot(path.join(shots, `${name}.png`));
}

before(async () => {
  photos = testJpegs().slice(0, 3);
  assert.equal(photos.length, 3, 'three test photographs');
  app = await startApp({ args: photos });
  await setLanguage('de');
}, { timeout: 180000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
}, { timeout: 30000 });

test('three photographs from the command line: each keeps the size chosen for it', { timeout: 90000 }, async () => {
  await waitFor('three loaded tiles', async () => {
    const s = await stripState();
    return s.length === 3 && s.every((i) => i.thumb);
  }, 60000);
  const strip = await stripState();
  assert.deepEqual(strip.map((i) => i.path), photos);
  assert.equal(strip[0].active, true);
  assert.match(await (await find(testId('filmstrip-counter'))).getText(), /^3 Bilder/);

  const chosen = { [photos[0]]: '300x300', [photos[1]]: '450x300', [photos[2]]: '1000x700' };
  for (const p of photos) {
    await activate(p);
    await chooseOption('size-select', chosen[p]);
  }
  for (const p of [photos[1], photos[0], photos[2], photos[1]]) {
    await activate(p);
    const [w, h] = chosen[p].split('x');
    const shown = await waitFor(`${path.basename(p)} shows ${chosen[p]}`, async () => {
      const s = await sizeShown();
      return s.key === chosen[p] ? s : null;
    });
    assert.deepEqual(shown, { key: chosen[p], width: w, height: h });
  }

  // The arrows walk the strip; Home and End jump to its ends.
  await activate(photos[1]);
  await pressKeys(['Home']);
  await waitFor('Home', async () => (await stripState())[0].active);
  await pressKeys(['End']);
  await waitFor('End', async () => (await stripState())[2].active);
  await pressKeys(['Left']);
  await waitFor('Left', async () => (await stripState())[1].active);
  assert.equal((await sizeShown()).key, chosen[photos[1]]);

  // Ctrl takes the active image into a new selection; the active image's size goes to the selected.
  await activate(photos[0]);
  const tile = await find({ css: `[data-testid=filmstrip-item][data-path="${photos[1]}"] .vrl-filmstrip-tile` });
  await app.session.actions().keyDown(Key.CONTROL).click(tile).keyUp(Key.CONTROL).perform();
  await waitFor('two selected', async () => (await stripState()).filter((i) => i.selected).length === 2);
  assert.match(await (await find(testId('filmstrip-counter'))).getText(), /^2 ausgewählt/);
  await click(testId('filmstrip-apply'));
  await activate(photos[1]);
  await waitFor('the applied size', async () => (await sizeShown()).key === chosen[photos[0]]);
  await activate(photos[2]);
  assert.equal((await sizeShown()).key, chosen[photos[2]], 'an image outside the selection keeps its size');
  await click({ css: `[data-testid=filmstrip-item][data-path="${photos[0]}"] .vrl-filmstrip-name` });
  await waitFor('selection cleared', async () => (await stripState()).every((i) => !i.selected));
});

test('files handed over later: a path twice is added once, an unsupported one is named in a message', { timeout: 60000 }, async () => {
  const png = testPhotos().find((p) => p.endsWith('.png'));
  const notes = path.join(app.runDir, 'notizen.txt');
  writeFileSync(notes, 'kein Bild');
  await js('window.__vrlEmit("open-files", arguments[0])', [photos[0], png, png, notes]);
  const box = await windowId('Nicht unterstütztes Bildformat');
  const r = await run('xdotool', ['getwindowname', box]);
  assert.equal(r.stdout.trim(), 'Nicht unterstütztes Bildformat');
  await shot('unsupported-message');
  await pressKeys(['Return'], box);
  await waitFor('the PNG in the strip', async () => {
    const s = await stripState();
    return s.length === 4 && s[3].thumb ? s : null;
  }, 30000);
  assert.deepEqual((await stripState()).map((i) => i.path), [...photos, png]);
  // Delete takes the active image out; the one after it takes its place.
  await activate(png);
  await pressKeys(['Delete']);
  await waitFor('the PNG removed', async () => (await stripState()).length === 3);
  assert.equal((await stripState())[2].active, true);
});

test('presets: a built-in applied, a user preset saved, updated and deleted, as files', { timeout: 90000 }, async () => {
  await activate(photos[0]);
  await chooseOption('preset-select', 'builtin-galerie-gross');
  await waitFor('the preset size', async () => (await sizeShown()).key === '1000x700');
  assert.equal(await js(`return document.querySelector('[data-testid=size-frame-depth] input').value`), '38');
  assert.equal(await (await find(testId('preset-description'))).getText(), '100×70cm, 38mm Galerie-Rahmen');
  assert.equal((await app.session.findElements(testId('preset-update'))).length, 0, 'no update for a built-in');
  assert.deepEqual(presetFiles(), []);

  await click(testId('preset-save-toggle'));
  const name = await find(testId('preset-name'));
  await name.sendKeys('Galerie Kunde');
  await (await find(testId('preset-description-input'))).sendKeys('   ');
  await name.sendKeys(Key.ENTER);
  const [first] = await waitFor('the preset file', () => (presetFiles().length === 1 ? presetFiles() : null));
  const saved = readPreset(first);
  assert.match(first, /^user-\d+\.json$/);
  assert.equal(saved.id, first.replace(/\.json$/, ''));
  assert.deepEqual(
    [saved.name, saved.description, saved.widthMm, saved.heightMm, saved.frameDepthMm, saved.isBuiltIn, saved.appMode],
    ['Galerie Kunde', null, 1000, 700, 38, false, 'single'],
  );
  assert.equal('multiPanel' in saved, false);
  await waitFor('the new preset selected', async () => (await js(`return document.querySelector('[data-testid=preset-select]').value`)) === saved.id);
  await waitFor('the form closed', async () => (await app.session.findElements(testId('preset-form'))).length === 0);

  // Only a canvas change lights the update button.
  const update = await find(testId('preset-update'));
  assert.equal(await update.isEnabled(), false);
  await chooseOption('size-select', '600x400');
  await waitFor('update enabled', () => update.isEnabled());
  await update.click();
  const confirm = await find(testId('confirm-dialog'));
  assert.match(await confirm.getText(), /"Galerie Kunde" – Mit den aktuellen Einstellungen überschreiben\?/);
  // The strip's keys rest while the dialog is open.
  await pressKeys(['End']);
  await sleep(300);
  assert.equal((await stripState())[0].active, true, 'End did nothing behind the dialog');
  await (await confirm.findElement({ xpath: ".//button[normalize-space(.)='Aktualisieren']" })).click();
  const [second] = await waitFor('the updated file', () => {
    const files = presetFiles();
    return files.length === 1 && files[0] !== first ? files : null;
  });
  const updated = readPreset(second);
  assert.deepEqual([updated.name, updated.widthMm, updated.heightMm, updated.frameDepthMm], ['Galerie Kunde', 600, 400, 38]);
  assert.equal(existsSync(path.join(dataDir(), 'presets', first)), false, 'the old file is gone');

  await click(testId('preset-delete'));
  const ask = await find(testId('confirm-dialog'));
  await (await ask.findElement({ xpath: ".//button[normalize-space(.)='Löschen']" })).click();
  await waitFor('the file deleted', () => presetFiles().length === 0);
  await waitFor('custom shown', async () => (await js(`return document.querySelector('[data-testid=preset-select]').value`)) === '');
});

test('a logo through the GTK file chooser lands in the exported back margin', { timeout: 120000 }, async () => {
  const dir = path.join(app.runDir, 'logo');
  mkdirSync(dir, { recursive: true });
  const logo = path.join(dir, 'Firmenlogo.final.png');
  const made = await run('convert', ['-size', '400x200', 'xc:#ff0000', logo]);
  assert.equal(made.code, 0, made.stderr);

  await setSection(['Rückseite / Logo', 'Backside / Logo']);
  assert.match(await (await find(testId('backside-panel'))).getText(), /Kein Logo ausgewählt/);
  await click(testId('logo-add'));
  const chooser = await windowId('Logo auswählen');
  await sleep(500);
  await pressKeys(['ctrl+l'], chooser);
  const typed = await run('xdotool', ['type', '--delay', '15', logo], { timeout: 20000 });
  assert.equal(typed.code, 0, typed.stderr);
  await sleep(300);
  await pressKeys(['Return'], chooser);

  const row = await waitFor('the selected logo row', async () => {
    const rows = await app.session.findElements({ css: '[data-testid=logo-row][aria-selected=true]' });
    return rows[0] ?? null;
  }, 30000);
  assert.equal(await js('return arguments[0].querySelector("span").textContent', row), 'Firmenlogo.final');
  assert.match(await (await find(testId('logo-editor'))).getText(), /Logo-Position/);
  // A slider change is stored in the library at once, the whole profile with it.
  await js(`const el = document.querySelector('[data-testid=logo-size]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, '100');
    el.dispatchEvent(new Event('input', { bubbles: true }));`);
  const stored = await waitFor('the stored size', () => {
    const list = JSON.parse(readFileSync(path.join(dataDir(), 'logos', 'profiles.json'), 'utf8'));
    return list[0]?.sizePercent === 100 ? list : null;
  });
  assert.deepEqual([stored.length, stored[0].name, stored[0].opacity], [1, 'Firmenlogo.final', 100]);
  await click({ xpath: "//button[normalize-space(.)='Druckvorschau']" });
  await waitFor('the print preview', () => js('return document.querySelector("[data-testid=picture-area]")?.dataset.view === "print"'));
  await sleep(1500);
  await shot('logo-print-preview');
  await click({ xpath: "//button[normalize-space(.)='Quellbild']" });
  const listed = await invoke(app, 'list_logos');
  assert.equal(listed.ok, true);
  assert.equal(listed.value.length, 1);
  const profile = listed.value[0];
  assert.equal(path.dirname(profile.filePath), path.join(dataDir(), 'logos'));

  // The export panel is another engineer's; the export command gets what the panel would send.
  const out = path.join(app.runDir, 'mit-logo.tif');
  const config = {
    widthMm: 300, heightMm: 200, frameDepthMm: 20, overlapMm: 3, backMarginMm: 25,
    wrapMethod: { type: 'mirror' }, outputDpi: 150,
  };
  const markerConfig = {
    showCutLines: false, showFoldLines: false, showStapleMarks: false, stapleSpacingMm: 50,
    lineColor: [91, 156, 245], lineWidth: 0.2, showImageBorder: false, showHangingPoints: false, showPrintDirection: false,
  };
  const r = await invoke(app, 'export_canvas', {
    imagePath: photos[0], outputPath: out, config, markerConfig,
    exportConfig: { format: 'tiff', jpegQuality: 95, includeMarkers: true, tiffCompression: true },
    logoProfile: profile,
  });
  assert.equal(r.ok, true, r.error);
  const { widthPx, heightPx } = r.value.main;
  const dims = await run('identify', ['-format', '%w %h', out]);
  assert.equal(dims.stdout.trim(), `${widthPx} ${heightPx}`);
  // Centred across the sheet in the middle of the bottom back margin (25 mm at 150 dpi).
  const margin = Math.round((25 / 25.4) * 150);
  const box = (cx, cy) => ['-crop', `8x8+${Math.round(cx) - 4}+${Math.round(cy) - 4}`, '+repage', '-format', '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]', 'info:'];
  const logoMean = (await run('convert', [out, ...box(widthPx / 2, heightPx - margin / 2)])).stdout.trim().split(' ').map(Number);
  const bareMean = (await run('convert', [out, ...box(widthPx / 2, margin / 2)])).stdout.trim().split(' ').map(Number);
  assert.ok(logoMean[0] > 0.9 && logoMean[1] < 0.15 && logoMean[2] < 0.15, `red logo in the bottom margin: ${logoMean}`);
  assert.ok(bareMean.every((v) => v > 0.95), `white top margin: ${bareMean}`);
});

test('screenshots of each panel in both languages', { timeout: 180000, skip: process.env.VRL_SCREENSHOTS !== '1' }, async () => {
  const sections = [
    ['imageInfo', ['Bildinformation', 'Image Info']],
    ['presets', ['Voreinstellungen', 'Presets']],
    ['size', ['Canvas-Größe', 'Canvas Size']],
    ['quality', ['Qualität', 'Quality']],
    ['wrap', ['Kantenerweiterung', 'Edge Wrap']],
    ['markers', ['Markierungen', 'Markers']],
    ['edgeLabels', ['Randbeschriftung', 'Edge Labels']],
    ['backside', ['Rückseite / Logo', 'Backside / Logo']],
  ];
  for (const lang of ['de', 'en']) {
    await setLanguage(lang);
    await activate(photos[1]);
    for (const [name, titles] of sections) {
      for (const [, other] of sections) await setSection(other, false);
      await setSection(titles, true);
      if (name === 'quality') await activate(photos[2]);
      if (name === 'backside') {
        const row = await find(testId('logo-row'));
        if ((await row.getAttribute('aria-selected')) !== 'true') await row.click();
        await find(testId('logo-editor'));
      }
      if (name === 'wrap') await click(testId('wrap-solidColor'));
      if (name === 'edgeLabels') {
        const custom = await find(testId('edge-label-customText'));
        if (!(await custom.isSelected())) await custom.click();
      }
      if (name === 'presets') await click(testId('preset-save-toggle'));
      await shot(`${lang}-${name}`);
      if (name === 'quality') await activate(photos[1]);
      if (name === 'wrap') await click(testId('wrap-mirror'));
      if (name === 'presets') await click(testId('preset-save-toggle'));
    }
    // The strip with a selection: badges and the apply button.
    await click({ css: `[data-testid=filmstrip-item][data-path="${photos[2]}"] .vrl-filmstrip-tile` });
    const tile = await find({ css: `[data-testid=filmstrip-item][data-path="${photos[0]}"] .vrl-filmstrip-tile` });
    await app.session.actions().keyDown(Key.CONTROL).click(tile).keyUp(Key.CONTROL).perform();
    await shot(`${lang}-filmstrip`);
    await app.session.actions().contextClick(tile).perform();
    await find(testId('filmstrip-menu'));
    await shot(`${lang}-filmstrip-menu`);
    await pressKeys(['Escape']);
    await js('document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))');
  }
});
