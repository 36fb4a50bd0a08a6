// End-to-end: multi-panel sets and triptychs in the real window with a real photograph. The mode
// switched with Ctrl+2 through the X server; panels added and removed; a too-small width clamped;
// a rectangle dragged and the drag undone with Ctrl+Z; panel previews stepped with the arrow keys;
// the assembly view; "Export all panels" by button and by Ctrl+E, and a triptych, each read back
// with tiffinfo; the single canvas's crop frame dragged, Alt-dragged and zoomed by a wheel notch.
// VRL_SCREENSHOTS=1 also writes screenshots of the overlays, the wall sketch, the
// assembly view and the triptych set-up in both languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { startApp, invoke, run, sleep, artifactsDir, pressKeys, screenshot, windowId, mainWindowId, record, waitForEvents, waitFor } from './harness.mjs';
import { testJpegs } from './photos.mjs';

const shots = path.join(artifactsDir, 'multipanel');
const wantShots = process.env.VRL_SCREENSHOTS === '1';
let app;
let photo;
let photoSize;


const js = (script, ...args) => app.session.executeScript(script, ...args);
const css = (selector) => ({ css: selector });
const testId = (id) => css(`[data-testid="${id}"]`);
const find = (locator) =>
  waitFor(`element ${JSON.stringify(locator)}`, async () => (await app.session.findElements(locator))[0] ?? null);
const click = async (locator) => {
  const el = await find(locator);
  // The sidebar scrolls on its own; WebDriver does not always bring a button in it into view.
  await js('arguments[0].scrollIntoView({ block: "center" })', el);
  await el.click();
};
const count = (selector) => js('return document.querySelectorAll(arguments[0]).length', selector);

const rects = () =>
  js(`return [...document.querySelectorAll('[data-testid^="panel-rect-"]')].map((e) => JSON.parse(e.dataset.rect));`);
const panelSizes = () =>
  js(`return [...document.querySelectorAll('[data-testid^="panel-row-"]')].map((row) =>
    [...row.querySelectorAll('input')].map((i) => Number(i.value)));`);
const stepperText = () => js(`return document.querySelector('.vrl-stepper span, [data-testid=panel-stepper-label]')?.textContent ?? null`);
const pictureSrc = () => js(`const i = document.querySelector('[data-testid=canvas-picture]'); return i && i.complete && i.naturalWidth > 0 ? i.src : null;`);

async function setLanguage(lang) {
  await js('window.__vrlEmit("menu-action", "settings")');
  await click(css(`[data-setting="language"] [data-value="${lang}"]`));
  await waitFor('the language', async () => (await js('return localStorage.getItem("vrl-language")')) === lang);
  await pressKeys(['Escape']);
  await waitFor('the dialog closed', async () => (await app.session.findElements(testId('settings-dialog'))).length === 0);
}

/** Opens the sidebar section titled by one of the texts. */
async function openSection(titles) {
  const r = await js(
    `const titles = arguments[0];
     const s = [...document.querySelectorAll('[data-testid=sidebar-section]')]
       .find((e) => titles.includes(e.querySelector('.vrl-section-title')?.textContent));
     if (!s) return 'missing';
     const b = s.querySelector('button');
     if (b.getAttribute('aria-expanded') !== 'true') b.click();
     return 'ok';`,
    titles,
  );
  assert.equal(r, 'ok', `section ${titles.join(' / ')}`);
}

async function shot(name) {
  if (!wantShots) return;
  mkdirSync(shots, { recursive: true });
  await sleep(400);
  await screenshot(path.join(shots, `${name}.png`));
}

async function setView(view) {
  await click(css(`[data-testid=view-mode-bar] [data-view="${view}"]`));
  await waitFor(`the ${view} view`, async () => (await js('return document.querySelector("[data-testid=picture-area]")?.dataset.view')) === view);
}

/** Types a value into a number field and leaves it, as a person would. */
async function typeInto(input, text) {
  await js('arguments[0].scrollIntoView({ block: "center" })', input);
  await input.click();
  await js('arguments[0].select()', input);
  await input.sendKeys(text);
  await js('arguments[0].blur(); document.body.focus()', input);
}

/** Answers GTK's folder chooser with a folder typed into its location field. */
async function chooseFolder(title, folder) {
  const chooser = await windowId(title);
  await sleep(500);
  await pressKeys(['ctrl+l'], chooser);
  const typed = await run('xdotool', ['type', '--delay', '15', `${folder}/`], { timeout: 20000 });
  assert.equal(typed.code, 0, typed.stderr);
  await sleep(300);
  await pressKeys(['Return'], chooser);
}

async function tiffGeometry(file) {
  const info = await run('tiffinfo', [file]);
  assert.equal(info.code, 0, info.stderr);
  const dims = /Image Width: (\d+) Image Length: (\d+)/.exec(info.stdout);
  const res = /Resolution: ([\d.]+), ([\d.]+) pixels\/inch/.exec(info.stdout);
  assert.ok(dims && res, info.stdout);
  return { width: Number(dims[1]), height: Number(dims[2]), dpi: Number(res[1]) };
}

const px = (mm, dpi) => Math.round((mm / 25.4) * dpi);

/** The print sheet of one panel: its resolution from the source pixels, face, mirror band, back margin. */
function panelSheet(cropW, cropH, wMm, hMm, c) {
  const m = c.overlapMm;
  let dpi = Math.min(Math.round(cropW / ((wMm + 2 * m) / 25.4)), Math.round(cropH / ((hMm + 2 * m) / 25.4)), c.outputDpi);
  if (dpi < 73) dpi = 72;
  const band = px(Math.max(c.frameDepthMm - c.overlapMm, 0), dpi);
  const margin = px(c.backMarginMm, dpi);
  return {
    width: px(wMm + 2 * m, dpi) + 2 * band + 2 * margin,
    height: px(hMm + 2 * m, dpi) + 2 * band + 2 * margin,
    dpi,
  };
}

/** The canvas as the page holds it: its size as the triptych section shows it, the rest as stored. */
async function canvasConfig() {
  const r = await invoke(app, 'load_settings');
  assert.ok(r.ok, r.error);
  const shown = await js(`return document.querySelector('[data-testid=triptych-panel]')?.dataset.canvas ?? null`);
  const size = shown ? shown.split('x').map(Number) : [r.value.canvasConfig.widthMm, r.value.canvasConfig.heightMm];
  return { ...r.value.canvasConfig, widthMm: size[0], heightMm: size[1] };
}

/** Checks that each written panel file has the size and resolution its rectangle and panel give. */
async function checkPanelFiles(folder) {
  const stem = path.basename(photo).replace(/\.[^.]*$/, '');
  const sizes = await panelSizes();
  const sourceRects = await rects();
  const c = await canvasConfig();
  const files = readdirSync(folder).filter((f) => f.endsWith('.tiff')).sort();
  assert.deepEqual(
    files,
    sizes.map(([w, h], i) => `${stem}_${w}x${h}mm_teil${i + 1}von${sizes.length}.tiff`),
  );
  for (let i = 0; i < files.length; i++) {
    // Whole pixels inside the source, as the export cuts them.
    const [x, y, w, h] = sourceRects[i].map((v) => Math.max(0, Math.round(v)));
    const [sw, sh] = photoSize;
    const cropW = Math.min(Math.max(1, w), sw - Math.min(x, sw - 1));
    const cropH = Math.min(Math.max(1, h), sh - Math.min(y, sh - 1));
    const want = panelSheet(cropW, cropH, sizes[i][0], sizes[i][1], c);
    assert.deepEqual(await tiffGeometry(path.join(folder, files[i])), want, files[i]);
  }
  return files.length;
}

before(async () => {
  photo = testJpegs()[0];
  assert.ok(photo, 'a test photograph');
  const id = await run('identify', ['-format', '%w %h', photo]);
  assert.equal(id.code, 0, id.stderr);
  photoSize = id.stdout.trim().split(' ').map(Number);
  app = await startApp({ args: [photo] });
  await setLanguage('de');
  await waitFor('the photograph shown', pictureSrc, 60000);
}, { timeout: 120000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
}, { timeout: 30000 });

test('Ctrl+2 switches to multi-panel; panels are added up to eight and removed down to two', { timeout: 60000 }, async () => {
  await pressKeys(['ctrl+2']);
  await find(testId('multipanel-panel'));
  await waitFor('three rectangles', async () => (await rects()).length === 3);
  assert.equal(await (await find(testId('panel-count'))).getText(), 'Panels (3)');
  await shot('overlay-3-de');

  for (let i = 0; i < 5; i++) await click(testId('add-panel'));
  await waitFor('eight rectangles', async () => (await rects()).length === 8);
  const add = await find(testId('add-panel'));
  assert.equal(await add.isEnabled(), false);
  // A ninth: the button does nothing, whatever way it is pressed.
  await js('document.querySelector("[data-testid=add-panel]").click()');
  await sleep(400);
  assert.equal(await count('[data-testid^="panel-row-"]'), 8);
  assert.equal((await rects()).length, 8);
  assert.equal(await (await find(testId('panel-count'))).getText(), 'Panels (8)');
  await shot('overlay-8-de');
  await js('document.querySelector("[data-testid=wall-sketch]").scrollIntoView({ block: "center" })');
  await shot('wall-sketch-8-de');

  while ((await count('[data-testid^="remove-panel-"]')) > 0) {
    const before = await count('[data-testid^="panel-row-"]');
    await click(testId('remove-panel-0'));
    await waitFor('one panel fewer', async () => (await count('[data-testid^="panel-row-"]')) === before - 1);
  }
  assert.equal(await count('[data-testid^="panel-row-"]'), 2);
  await waitFor('two rectangles', async () => (await rects()).length === 2);
});

test('a panel width typed below 100 mm becomes 100 mm; the rectangle menu turns a panel', { timeout: 30000 }, async () => {
  const width = await find(css('[data-testid="panel-row-1"] input'));
  await typeInto(width, '50');
  await waitFor('the clamped width', async () => (await js('return arguments[0].value', width)) === '100');
  await waitFor('a narrow second rectangle', async () => {
    const [a, b] = await rects();
    return a && b && Math.abs(b[2] / b[3] - 100 / 400) < 0.01 && Math.abs(a[2] / a[3] - 1) < 0.01;
  });
  // "Drehen" from the rectangle's menu turns that panel.
  await app.session.actions({ async: true }).contextClick(await find(testId('panel-rect-1'))).perform();
  await find(testId('panel-context-menu'));
  assert.deepEqual(await js('return [...document.querySelectorAll("[data-testid=panel-context-menu] button")].map((b) => b.textContent)'), ['Drehen', 'Löschen']);
  await click(css('[data-testid=panel-context-menu] button:first-child'));
  await waitFor('panel 2 turned', async () => JSON.stringify((await panelSizes())[1]) === '[400,100]');
  await waitFor('a wide second rectangle', async () => Math.abs((await rects())[1][2] / (await rects())[1][3] - 4) < 0.01);
  await typeInto(await find(css('[data-testid="panel-row-1"] input')), '400');
  await typeInto((await app.session.findElements(css('[data-testid="panel-row-1"] input')))[1], '400');
  await waitFor('square rectangles again', async () => (await rects()).every((r) => Math.abs(r[2] / r[3] - 1) < 0.01));
});

test('rectangle 2 dragged and released moves, a handle resizes its panel; Ctrl+Z through the X server undoes each', { timeout: 30000 }, async () => {
  const before = (await rects())[1];
  const el = await find(testId('panel-rect-1'));
  await app.session.actions({ async: true }).move({ origin: el }).press().move({ origin: 'pointer', x: -25, y: -30, duration: 250 }).release().perform();
  const moved = await waitFor('the moved rectangle', async () => {
    const r = (await rects())[1];
    return r[1] < before[1] - 20 ? r : null;
  });
  assert.notDeepEqual(moved, before);
  // The rectangle went up; the other one stayed.
  assert.ok(moved[1] >= 0);
  // What is read may still be the drag's draft: Ctrl+Z only after the drop has been kept.
  await waitFor('the drop kept', async () => {
    const a = JSON.stringify((await rects())[1]);
    await sleep(300);
    return a === JSON.stringify((await rects())[1]) && a !== JSON.stringify(before);
  });
  await sleep(500);
  await pressKeys(['ctrl+z']);
  await waitFor('the rectangle back', async () => JSON.stringify((await rects())[1]) === JSON.stringify(before));

  // The active rectangle's east handle narrows its panel; the set is arranged for the new size.
  const handle = await find(css('[data-testid="panel-rect-1"] [data-testid="panel-handle-e"]'));
  await app.session.actions({ async: true }).move({ origin: handle }).press().move({ origin: 'pointer', x: -40, y: 0, duration: 200 }).release().perform();
  const narrowed = await waitFor('a narrower second panel', async () => {
    const [, second] = await panelSizes();
    return second[0] < 400 && second[1] === 400 ? second : null;
  });
  await waitFor('its rectangle arranged to match', async () => {
    const r = (await rects())[1];
    return Math.abs(r[2] / r[3] - narrowed[0] / narrowed[1]) < 0.01;
  });
  await sleep(500);
  await pressKeys(['ctrl+z']);
  await waitFor('the size back', async () => JSON.stringify((await panelSizes())[1]) === '[400,400]');
});

test('the arrow keys step through the panel previews, but not from a field', { timeout: 60000 }, async () => {
  await setView('print');
  await waitFor('panel 1 shown', async () => (await stepperText()) === 'Panel 1 / 2' && (await pictureSrc())?.startsWith('data:image/jpeg'), 30000);
  const first = await pictureSrc();
  await pressKeys(['Right']);
  await waitFor('panel 2 shown', async () => (await stepperText()) === 'Panel 2 / 2');
  const second = await waitFor('panel 2 preview', async () => {
    const src = await pictureSrc();
    return src && src !== first ? src : null;
  }, 30000);
  await shot('panel-preview-2-de');
  // In a number field the arrows belong to the field.
  const width = await find(css('[data-testid="panel-row-0"] input'));
  await width.click();
  await pressKeys(['Left']);
  await sleep(300);
  assert.equal(await stepperText(), 'Panel 2 / 2');
  await click(testId('view-mode-bar'));
  await pressKeys(['Left']);
  await waitFor('panel 1 again', async () => (await stepperText()) === 'Panel 1 / 2');
  await waitFor('panel 1 preview again', async () => (await pictureSrc()) === first);
  assert.notEqual(second, first);
});

test('the assembly view shows the set as it hangs', { timeout: 60000 }, async () => {
  await setView('assembly');
  const size = await waitFor('the assembly picture', async () => {
    const r = await js(`const i = document.querySelector('[data-testid=canvas-picture]');
      return i && i.complete && i.src.startsWith('data:image/jpeg') ? [i.naturalWidth, i.naturalHeight] : null;`);
    return r && Math.max(...r) === 1200 ? r : null;
  }, 30000);
  // Two square faces side by side plus 8 % margins: wider than high.
  assert.ok(size[0] > size[1], JSON.stringify(size));
  await shot('assembly-de');
  await setView('source');
});

test('"Export all panels" writes one file per panel with its own size and resolution', { timeout: 120000 }, async () => {
  const folder = path.join(app.runDir, 'panels-button');
  mkdirSync(folder, { recursive: true });
  await record(app, 'multi-panel-export-progress');
  await click(testId('export-multipanel'));
  await chooseFolder('Zielordner wählen', folder);
  await find(testId('multipanel-export-result'));
  const progress = await waitForEvents(app, 'multi-panel-export-progress', 2);
  assert.deepEqual(progress.map((p) => p.panel).sort(), [1, 2]);
  assert.ok(progress.every((p) => p.total === 2));
  assert.match(await (await find(testId('multipanel-export-result'))).getText(), /2 Panels exportiert/);
  assert.equal(await checkPanelFiles(folder), 2);
});

test('Ctrl+E in multi-panel mode exports all panels too', { timeout: 120000 }, async () => {
  const folder = path.join(app.runDir, 'panels-key');
  mkdirSync(folder, { recursive: true });
  await click(testId('add-panel'));
  await waitFor('three rectangles', async () => (await rects()).length === 3);
  await click(testId('multipanel-panel'));
  await pressKeys(['ctrl+e']);
  try {
    await chooseFolder('Zielordner wählen', folder);
  } catch (e) {
    // The single export's save dialog instead: closed, so the journeys after this one go on.
    const save = await run('xdotool', ['search', '--onlyvisible', '--name', '^Speichern$']);
    for (const id of save.stdout.split('\n').filter(Boolean)) await pressKeys(['Escape'], id);
    throw e;
  }
  await waitFor('three files', async () => readdirSync(folder).filter((f) => f.endsWith('.tiff')).length === 3, 90000);
  await find(testId('multipanel-export-result'));
  assert.equal(await checkPanelFiles(folder), 3);
});

test('a triptych export writes its parts', { timeout: 120000 }, async () => {
  const folder = path.join(app.runDir, 'triptych');
  mkdirSync(folder, { recursive: true });
  await openSection(['Triptychon', 'Triptych']);
  await find(testId('triptych-panel'));
  await js('document.querySelector("[data-testid=triptych-panel]").scrollIntoView({ block: "start" })');
  await shot('triptych-de');
  await click(testId('triptych-export'));
  await chooseFolder('Zielordner wählen', folder);
  await find(testId('triptych-result'));
  const stem = path.basename(photo).replace(/\.[^.]*$/, '');
  const files = readdirSync(folder).sort();
  assert.deepEqual(files, [1, 2, 3].map((n) => `${stem}_part${n}of3.tiff`));
  // Parts of (W − 2 gaps) / 3 over the centred crop of the canvas aspect.
  const c = await canvasConfig();
  const [imgW, imgH] = photoSize;
  const cropW = imgW / imgH > c.widthMm / c.heightMm ? Math.round(imgH * (c.widthMm / c.heightMm)) : imgW;
  const cropH = imgW / imgH > c.widthMm / c.heightMm ? imgH : Math.round(imgW / (c.widthMm / c.heightMm));
  const partMm = (c.widthMm - 2 * 20) / 3;
  const partPx = Math.round((partMm / c.widthMm) * cropW);
  const want = panelSheet(partPx, cropH, partMm, c.heightMm, c);
  for (const f of files) assert.deepEqual(await tiffGeometry(path.join(folder, f)), want, f);
});

test('screenshots in English', { timeout: 90000, skip: !wantShots }, async () => {
  await setLanguage('en');
  await waitFor('English texts', async () => (await (await find(testId('panel-count'))).getText()) === 'Panels (3)');
  await shot('overlay-3-en');
  for (let i = 0; i < 5; i++) await click(testId('add-panel'));
  await waitFor('eight rectangles', async () => (await rects()).length === 8);
  await shot('overlay-8-en');
  await setView('assembly');
  await waitFor('the assembly picture', async () => (await pictureSrc())?.startsWith('data:image/jpeg'), 30000);
  await sleep(1500);
  await shot('assembly-en');
  await setView('source');
  await click(testId('triptych-parts-4'));
  const offsets = await app.session.findElements(css('[data-testid=triptych-panel] .vrl-tp-offsets input'));
  await typeInto(offsets[1], '40');
  await typeInto(offsets[3], '-30');
  await js('document.querySelector("[data-testid=triptych-panel]").scrollIntoView({ block: "start" })');
  await shot('triptych-en');
  await js('document.querySelector("[data-testid=wall-sketch]").scrollIntoView({ block: "center" })');
  await shot('wall-sketch-8-en');
});

test('the crop frame of a single canvas: a drag moves it, an Alt-drag moves the picture under it, the wheel zooms', { timeout: 60000 }, async () => {
  await pressKeys(['ctrl+1']);
  const frame = await find(testId('crop-frame'));
  const at = async () => Number(await frame.getAttribute('data-x'));
  // The stored crop keeps the canvas aspect: a frame that spans the height can move sideways.
  const x0 = await at();
  await app.session.actions({ async: true }).move({ origin: frame }).press().move({ origin: 'pointer', x: -30, y: 0, duration: 200 }).release().perform();
  const { x: x1 } = await waitFor('the frame moved left', async () => {
    const x = await at();
    return x < x0 ? { x } : null;
  });
  // Alt with the mouse through the X server, where a person's Alt comes from.
  const id = await mainWindowId();
  const geo = await run('xdotool', ['getwindowgeometry', '--shell', id]);
  const g = Object.fromEntries(geo.stdout.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
  const box = await js(`const r = arguments[0].getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, inner: window.innerHeight };`, frame);
  const sx = Math.round(g.X + box.x);
  const sy = Math.round(g.Y + g.HEIGHT - box.inner + box.y);
  const drag = await run('xdotool', [
    'mousemove', String(sx), String(sy), 'keydown', 'alt', 'mousedown', '1',
    'mousemove', String(sx - 10), String(sy), 'mousemove', String(sx - 20), String(sy),
    'mouseup', '1', 'keyup', 'alt',
  ]);
  assert.equal(drag.code, 0, drag.stderr);
  await waitFor('the frame moved against the mouse', async () => (await at()) > x1);
  // One wheel notch up: the frame shrinks by 6 % about its centre.
  const w0 = Number(await frame.getAttribute('data-width'));
  const wheel = await run('xdotool', ['mousemove', String(sx), String(sy), 'click', '4']);
  assert.equal(wheel.code, 0, wheel.stderr);
  await waitFor('the smaller frame', async () => Math.abs(Number(await frame.getAttribute('data-width')) - Math.round(w0 * 0.94)) <= 1);
  await shot('crop-de');
});
