// End-to-end: the collage in the real window with real photographs. Ctrl+3 lays out "grid-2x2";
// a user template is written, listed after a restart and deleted; strip images dragged onto
// frames; a frame snapped to an edge, resized by a handle, two frames selected by marquee and
// aligned; Ctrl+D (a real key press through GTK) duplicates a frame and leaves the strip alone;
// a canvas size change undone; a red background typed in; a TIFF export read back.
// VRL_SCREENSHOTS=1 also writes screenshots of the editor, its menu, the preview and the export.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, invoke, run, sleep, artifactsDir, pressKeys, screenshot, windowId, mainWindowId, Key, waitFor } from './harness.mjs';
import { testJpegs } from './photos.mjs';

const GERMAN = { LANG: 'de_DE.UTF-8', LANGUAGE: 'de' };
const shots = path.join(artifactsDir, 'collage');
const wantShots = process.env.VRL_SCREENSHOTS === '1';
let app;
let photos;

const dataDir = () => path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen');
const templatesFile = () => path.join(dataDir(), 'collage_templates.json');


const js = (script, ...args) => app.session.executeScript(script, ...args);
const css = (sel) => ({ css: sel });
const find = (sel) => waitFor(`element ${sel}`, async () => (await app.session.findElements(css(sel)))[0] ?? null);

/** The frames as the editor shows them, in list order, in millimetres. */
const frames = () =>
  js(`return [...document.querySelectorAll('[data-testid=collage-frame]')].map((e) => ({
    id: e.dataset.frameId, x: +e.dataset.x, y: +e.dataset.y, w: +e.dataset.w, h: +e.dataset.h, rotation: +e.dataset.rotation,
    imageId: e.dataset.imageId, active: e.dataset.active === 'true', selected: e.dataset.selected === 'true' }));`);
const face = () =>
  js(`const c = document.querySelector('[data-testid=collage-canvas]');
    const r = c.getBoundingClientRect();
    return { W: +c.dataset.widthMm, H: +c.dataset.heightMm, p: +c.dataset.paddingMm, left: r.left, top: r.top, px: r.width };`);
const stripCount = () => js(`return document.querySelectorAll('[data-testid=filmstrip-item]').length;`);
const guides = () => js(`return [...document.querySelectorAll('[data-guide]')].map((g) => g.dataset.guide);`);

/** The centre of an element in viewport pixels. */
const centre = (el) =>
  js('const r = arguments[0].getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };', el);

/** A real mouse drag between two viewport points, in steps; `hold` leaves the button down. */
async function dragAt(from, to, { steps = 6, hold = false } = {}) {
  const at = (p) => ({ origin: 'viewport', x: Math.round(p.x), y: Math.round(p.y) });
  let a = app.session.actions({ async: true }).move(at(from)).press();
  for (let i = 1; i <= steps; i++) {
    a = a.move({ ...at({ x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps }), duration: 30 });
  }
  await (hold ? a : a.release()).perform();
}

const frameEl = async (id) => find(`[data-testid=collage-frame][data-frame-id="${id}"]`);

async function shot(name) {
  if (!wantShots) return;
  mkdirSync(shots, { recursive: true });
  await sleep(300);
  await screenshot(path.join(shots, `${name}.png`));
}

async function enterCollage() {
  await pressKeys(['ctrl+3']);
  await find('[data-testid=collage-editor]');
  await waitFor('frames laid out', async () => (await frames()).length > 0);
}

before(async () => {
  photos = testJpegs().slice(0, 3);
  assert.equal(photos.length, 3, 'three test photographs');
  app = await startApp({ args: photos, env: GERMAN });
  await waitFor('three loaded tiles', async () =>
    (await js(`return document.querySelectorAll('[data-testid=filmstrip-item] img').length`)) === 3, 60000);
}, { timeout: 180000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
}, { timeout: 30000 });

test('Ctrl+3 with no frames lays out the four frames of "grid-2x2" in the padded face', { timeout: 60000 }, async () => {
  await enterCollage();
  const f = await frames();
  const { W, H, p } = await face();
  const aw = Math.max(10, W - 2 * p);
  const ah = Math.max(10, H - 2 * p);
  const want = [[0, 0], [0.51, 0], [0, 0.51], [0.51, 0.51]].map(([x, y]) => [p + x * aw, p + y * ah, 0.49 * aw, 0.49 * ah]);
  assert.equal(f.length, 4);
  f.forEach((fr, i) => [fr.x, fr.y, fr.w, fr.h].forEach((v, k) => assert.ok(Math.abs(v - want[i][k]) < 1e-6, `frame ${i} ${v} vs ${want[i][k]}`)));
  await shot('editor-grid-2x2');
});

test('a user template is written, listed after a restart and deleted', { timeout: 120000 }, async () => {
  await (await find('[data-testid=collage-save-template]')).click();
  const saved = await waitFor('the templates file', async () => existsSync(templatesFile()) && JSON.parse(readFileSync(templatesFile(), 'utf8')));
  assert.equal(saved.length, 1);
  assert.match(saved[0].id, /^user-\d+$/);
  assert.match(saved[0].name, /^(Vorlagen|Templates) 1$/);
  assert.equal(saved[0].items.length, 4);
  assert.equal(saved[0].isBuiltIn, false);

  // A collage preset of half the width, for the size change further on.
  const { W, H } = await face();
  const stored = await invoke(app, 'save_preset', {
    preset: {
      id: 'user-1700000000000', name: 'Halbe Breite', description: null, widthMm: W / 2, heightMm: H,
      frameDepthMm: 25, overlapMm: 3, backMarginMm: 25, wrapMethod: { type: 'mirror' }, outputDpi: 300, feather: 3,
      isBuiltIn: false, multiPanel: null, panelArrangement: null, collageTemplateId: null, appMode: 'collage',
    },
  });
  assert.equal(stored.ok, true, stored.error);
  // The page's language is kept in its local storage: the second run shows German.
  await js("localStorage.setItem('vrl-language', 'de');");
  const reuse = { runDir: app.runDir, appId: app.appId };
  await app.stop();
  app = await startApp({ reuse, args: photos, env: GERMAN });
  await waitFor('three loaded tiles', async () =>
    (await js(`return document.querySelectorAll('[data-testid=filmstrip-item] img').length`)) === 3, 60000);
  await enterCollage();
  const button = await find(`[data-template-id="${saved[0].id}"]`);
  await js('arguments[0].scrollIntoView({ block: "center" });', button);
  assert.equal(await button.getAttribute('title'), saved[0].name);
  await app.session.actions({ async: true }).contextClick(button).perform();
  const menu = await find('[data-testid=collage-template-menu]');
  const entries = await menu.findElements(css('button'));
  const labels = await Promise.all(entries.map((e) => e.getText()));
  assert.deepEqual(labels, ['Anwenden', 'Vorlage aktualisieren', 'Löschen']);
  await shot('template-menu');
  await entries[2].click();
  await waitFor('the template gone from the file', async () => JSON.parse(readFileSync(templatesFile(), 'utf8')).length === 0);
  await waitFor('the template gone from the strip', async () => (await app.session.findElements(css('[data-template-id^="user-"]'))).length === 0);
});

test('two strip images dragged onto two frames', { timeout: 60000 }, async () => {
  const f = await frames();
  const tiles = await app.session.findElements(css('[data-testid=filmstrip-item] .vrl-filmstrip-tile'));
  const ids = [];
  for (const [k, target] of [[0, f[0]], [1, f[3]]]) {
    const tile = tiles[k];
    const to = await frameEl(target.id);
    await app.session.actions({ async: true })
      .move({ origin: tile }).press()
      .move({ origin: tile, x: 10, y: -10, duration: 30 })
      .move({ origin: to, x: -20, y: 0, duration: 60 })
      .move({ origin: to, duration: 30 })
      .release().perform();
    ids.push(target.id);
  }
  const after = await waitFor('images in both frames', async () => {
    const now = await frames();
    const a = now.find((x) => x.id === ids[0]);
    const b = now.find((x) => x.id === ids[1]);
    return a.imageId && b.imageId ? now : null;
  });
  const a = after.find((x) => x.id === ids[0]).imageId;
  const b = after.find((x) => x.id === ids[1]).imageId;
  assert.notEqual(a, b);
  assert.equal(after.filter((x) => x.imageId).length, 2);
  await waitFor('photos drawn in the frames', async () =>
    (await js(`return document.querySelectorAll('[data-testid=collage-frame] .vrl-collage-frame-clip img').length`)) === 2);
});

test('the wheel zooms a frame\'s crop and Alt-drag pans it', { timeout: 60000 }, async () => {
  const f = (await frames()).find((x) => x.imageId);
  const el = await frameEl(f.id);
  const crop = async () => {
    const c = await js('return arguments[0].dataset.crop', el);
    return c ? c.split(',').map(Number) : null;
  };
  // A real wheel notch through the X server: up shows less of the photograph.
  const { x, y } = await centre(el);
  const id = await mainWindowId();
  const menuBar = await js('return window.outerHeight - window.innerHeight');
  await run('xdotool', ['mousemove', '--window', id, String(Math.round(x)), String(Math.round(y + menuBar))]);
  await run('xdotool', ['click', '4']);
  const zoomed = await waitFor('a zoomed crop', crop);
  await run('xdotool', ['click', '5']);
  const back = await waitFor('a wider crop', async () => {
    const c = await crop();
    return c && c[2] > zoomed[2] ? c : null;
  });
  assert.ok(Math.abs(back[2] - Math.round(zoomed[2] * 1.06)) <= 1, `${zoomed} then ${back}`);
  // Alt held: the picture follows the mouse, so the crop moves left when dragged right.
  const at = (dx) => ['mousemove', '--window', id, String(Math.round(x + dx)), String(Math.round(y + menuBar))];
  const xdo = (...args) => run('xdotool', args, { timeout: 5000 });
  await xdo(...at(0));
  await xdo('keydown', 'alt');
  await xdo('mousedown', '1');
  for (const dx of [10, 20, 30]) await xdo(...at(dx));
  await xdo('mouseup', '1');
  await xdo('keyup', 'alt');
  const panned = await crop();
  assert.ok(panned[0] < back[0], `${back} then ${panned}`);
  assert.deepEqual(panned.slice(2), back.slice(2));
  assert.equal((await frames()).find((x) => x.id === f.id).x, f.x, 'Alt-drag does not move the frame');
});

test('a frame moved near the left edge snaps to it and shows a guide; a handle resizes it', { timeout: 60000 }, async () => {
  const { W, p, px } = await face();
  const R = px / W;
  const f = (await frames())[3];
  const start = await centre(await frameEl(f.id));
  // From the frame's centre to where its left edge lies 1 mm right of the canvas edge (or padding line).
  const edge = p > 0 ? p : 0;
  await dragAt(start, { x: start.x + (edge + 1 - f.x) * R, y: start.y }, { steps: 8, hold: true });
  const during = await guides();
  await shot('editor-guides');
  await app.session.actions({ async: true }).release().perform();
  const moved = (await frames()).find((x) => x.id === f.id);
  assert.ok(Math.abs(moved.x - edge) < 1e-9, `snapped to ${edge}, got ${moved.x}`);
  assert.ok(during.includes('v'), 'a vertical guide while dragging');
  assert.deepEqual(await guides(), []);

  // The south-east corner handle of the now active frame, dragged 20 px right and down.
  assert.equal(moved.active, true);
  const se = await centre(await find('[data-handle=se]'));
  await dragAt(se, { x: se.x + 20, y: se.y + 20 });
  const resized = (await frames()).find((x) => x.id === f.id);
  assert.ok(resized.w > moved.w + 2 && resized.h > moved.h + 2, `grown: ${JSON.stringify([moved, resized])}`);
  assert.equal(resized.x, moved.x);
});

test('a marquee selects two frames and "align left" lines them up', { timeout: 60000 }, async () => {
  const f = await frames();
  const c = await face();
  const R = c.px / c.W;
  // The two frames of the top row, from above-left of the canvas across their upper parts.
  const top = f.filter((x) => x.y < c.H / 3);
  assert.equal(top.length, 2);
  await dragAt({ x: c.left - 10, y: c.top - 10 }, { x: c.left + c.px - 10, y: c.top + (top[0].y + 20) * R }, { steps: 8 });
  const sel = await frames();
  assert.deepEqual(sel.filter((x) => x.selected).map((x) => x.id).sort(), top.map((x) => x.id).sort());
  await app.session.actions({ async: true }).contextClick(await frameEl(top[1].id)).perform();
  const menu = await find('[data-testid=collage-frame-menu]');
  await shot('editor-context-menu');
  await (await menu.findElement(css('button[title="Links ausrichten"]'))).click();
  const aligned = await frames();
  const xs = aligned.filter((x) => top.some((t) => t.id === x.id)).map((x) => x.x);
  assert.equal(xs[0], xs[1]);
  assert.equal(xs[0], Math.min(...top.map((x) => x.x)));
  await shot('editor-selection');
});

test('Ctrl+D through GTK duplicates the frame and the strip keeps its images; Ctrl+A selects the frames', { timeout: 60000 }, async () => {
  const before = await frames();
  // A click on the middle of the top row: whichever frame lies on top there becomes active.
  const c = await face();
  const bare = { x: c.left + c.px * 0.95, y: c.top + 10 };
  await dragAt(bare, bare, { steps: 1 });
  await waitFor('nothing selected', async () => (await frames()).every((x) => !x.selected && !x.active));
  await dragAt({ x: c.left + c.px * 0.2, y: c.top + 20 }, { x: c.left + c.px * 0.2, y: c.top + 20 }, { steps: 1 });
  const one = await waitFor('one active frame', async () => (await frames()).find((x) => x.active));
  await pressKeys(['ctrl+d']);
  const after = await waitFor('a fifth frame', async () => {
    const now = await frames();
    return now.length === before.length + 1 ? now : null;
  });
  const copy = after[after.length - 1];
  assert.ok(Math.abs(copy.x - (one.x + 10)) < 1e-9 && Math.abs(copy.y - (one.y + 10)) < 1e-9);
  assert.equal(copy.active, true);
  await sleep(300);
  assert.equal(await stripCount(), 3, 'the strip still holds its images');

  await pressKeys(['ctrl+a']);
  await waitFor('every frame selected', async () => (await frames()).every((x) => x.selected));
  const selectedText = await js('return String(window.getSelection());');
  assert.equal(selectedText, '', 'no page text selected');
  await pressKeys(['Delete']);
  await waitFor('every frame removed', async () => (await frames()).length === 0);
  await pressKeys(['ctrl+z']);
  await waitFor('frames back after undo', async () => (await frames()).length === before.length + 1);
});

test('a canvas size change moves the frames; undo puts them back exactly', { timeout: 60000 }, async () => {
  const before = await frames();
  const { W } = await face();
  // The size fields belong to single mode; in the collage the size comes with a preset.
  await (await find('[data-testid=preset-select] option[value="user-1700000000000"]')).click();
  await waitFor('the face halved', async () => (await face()).W === W / 2);
  const scaled = await frames();
  scaled.forEach((f, i) => assert.ok(Math.abs(f.x - before[i].x / 2) < 1e-9 && Math.abs(f.w - before[i].w / 2) < 1e-9));
  await (await find('[data-testid=collage-canvas]')).click();
  await sleep(500);
  await pressKeys(['ctrl+z']);
  await waitFor('the face back', async () => (await face()).W === W);
  assert.deepEqual((await frames()).map(({ x, y, w, h }) => [x, y, w, h]), before.map(({ x, y, w, h }) => [x, y, w, h]));
});

test('a red background typed into its hex field', { timeout: 30000 }, async () => {
  const field = await find('[data-testid=collage-bg-hex]');
  await field.click();
  // Focusing the field selects its text, so the typed digits replace it.
  await field.sendKeys('FF0000', Key.ENTER);
  await waitFor('a red canvas', async () =>
    (await js(`return getComputedStyle(document.querySelector('[data-testid=collage-canvas]')).backgroundColor`)) === 'rgb(255, 0, 0)');
  assert.equal(await field.getAttribute('value'), '#ff0000');
});

test('the collage exported as TIFF: pixel size, resolution and the red ground read back', { timeout: 120000 }, async () => {
  const c = await face();
  if (wantShots) {
    await (await find('.vrl-collage-switch button:nth-child(2)')).click();
    await waitFor('the preview', async () => (await app.session.findElements(css('[data-testid=collage-preview] img'))).length === 1, 30000);
    await shot('preview');
    await (await find('.vrl-collage-switch button:nth-child(1)')).click();
    await find('[data-testid=collage-canvas]');
  }
  await shot('editor-before-export');
  const out = path.join(app.runDir, 'export', 'collage-out');
  mkdirSync(path.dirname(out), { recursive: true });
  await (await find('[data-testid=export-collage]')).click();
  // The save dialog is titled by the export panel ("Exportieren"), or the shell's default.
  const chooser = await windowId('(Exportieren|Export|Speichern)');
  await sleep(500);
  await pressKeys(['ctrl+a'], chooser);
  const typed = await run('xdotool', ['type', '--delay', '15', out], { timeout: 20000 });
  assert.equal(typed.code, 0, typed.stderr);
  await sleep(300);
  await pressKeys(['Return'], chooser);
  const file = `${out}.tiff`;
  await waitFor('the export result', async () => (await app.session.findElements(css('[data-testid=export-result]'))).length > 0, 90000);
  assert.ok(existsSync(file), file);

  // Frame depth, overlap and back margin as the canvas size panel shows them.
  const cfg = await js(`const v = (id) => Number(document.querySelector('[data-testid=' + id + '] input').value);
    return { frameDepthMm: v('size-frame-depth'), overlapMm: v('size-overlap'), backMarginMm: v('size-back-margin') };`);
  const info = await run('tiffinfo', [file]);
  assert.equal(info.code, 0, info.stderr);
  const dims = /Image Width: (\d+) Image Length: (\d+)/.exec(info.stdout);
  const res = /Resolution: ([\d.]+), ([\d.]+) pixels\/inch/.exec(info.stdout);
  assert.ok(dims && res, info.stdout);
  const [wPx, hPx] = [Number(dims[1]), Number(dims[2])];
  // The face with its overlap band, twice the mirrored border (depth − overlap) and twice the back
  // margin, at 300 dpi.
  const px = (mm) => Math.round((mm / 25.4) * 300);
  const band = cfg.frameDepthMm - cfg.overlapMm;
  const margin = cfg.backMarginMm;
  const m = cfg.overlapMm;
  assert.ok(Math.abs(wPx - (px(c.W + 2 * m) + 2 * px(band) + 2 * px(margin))) <= 2, `width ${wPx}`);
  assert.ok(Math.abs(hPx - (px(c.H + 2 * m) + 2 * px(band) + 2 * px(margin))) <= 2, `height ${hPx}`);
  assert.equal(Number(res[1]), 300);
  // A ground pixel: the face's bottom-left corner area, where no frame lies after the moves above.
  const f = await frames();
  const free = [[0.01, 0.995], [0.995, 0.01], [0.5, 0.5], [0.995, 0.995], [0.01, 0.01]]
    .map(([fx, fy]) => [fx * c.W, fy * c.H])
    .find(([x, y]) => !f.some((fr) => x >= fr.x - 2 && x <= fr.x + fr.w + 2 && y >= fr.y - 2 && y <= fr.y + fr.h + 2));
  assert.ok(free, 'a free spot of the ground');
  const off = px(band) + px(margin) + px(m);
  const gx = off + Math.round((free[0] / 25.4) * 300);
  const gy = off + Math.round((free[1] / 25.4) * 300);
  const pixel = await run('convert', [file, '-format', `%[pixel:p{${gx},${gy}}]`, 'info:']);
  assert.equal(pixel.code, 0, pixel.stderr);
  assert.match(pixel.stdout, /^(srgb|rgb)a?\(255,0,0\)$|^red$/, pixel.stdout);
  if (wantShots) {
    await run('convert', [file, '-resize', '1200x1200', path.join(shots, 'export.png')]);
    await run('cp', [file, path.join(shots, 'export.tiff')]);
    writeFileSync(path.join(shots, 'frames.json'), JSON.stringify({ face: c, frames: f }, null, 1));
  }
});

test('a strip image dropped on the bare canvas becomes the background, adjusted after a double-click', { timeout: 60000 }, async () => {
  const c = await face();
  const f = await frames();
  const R = c.px / c.W;
  // The top-right corner of the face holds no frame after the steps above.
  const spot = { x: c.left + c.px - 15, y: c.top + 15 };
  assert.ok(!f.some((fr) => (spot.x - c.left) / R >= fr.x && (spot.x - c.left) / R <= fr.x + fr.w && (spot.y - c.top) / R <= fr.y + fr.h));
  const tile = (await app.session.findElements(css('[data-testid=filmstrip-item] .vrl-filmstrip-tile')))[2];
  await app.session.actions({ async: true })
    .move({ origin: tile }).press()
    .move({ origin: tile, x: 10, y: -10, duration: 30 })
    .move({ origin: 'viewport', x: Math.round(spot.x), y: Math.round(spot.y), duration: 60 })
    .release().perform();
  const layer = () => js(`return [...document.querySelectorAll('[data-testid=collage-canvas] > div')]
    .map((d) => d.style.backgroundImage).find((b) => b && b.startsWith('url(')) ?? null`);
  await waitFor('a background picture', layer);
  // On the bare ground: a double-click on an empty frame would ask for a file instead.
  await app.session.actions({ async: true }).move({ origin: 'viewport', x: Math.round(spot.x), y: Math.round(spot.y) }).doubleClick().perform();
  const bar = await find('.vrl-collage-bgbar');
  const id = await mainWindowId();
  const menuBar = await js('return window.outerHeight - window.innerHeight');
  await run('xdotool', ['mousemove', '--window', id, String(Math.round(spot.x - 100)), String(Math.round(spot.y + 100 + menuBar))]);
  await run('xdotool', ['click', '4']);
  await waitFor('the background zoomed', async () =>
    (await js(`return [...document.querySelectorAll('[data-testid=collage-canvas] > div')].find((d) => d.style.backgroundImage)?.style.width`)) === '110%');
  await shot('background-adjust');
  await (await bar.findElement(css('button.is-done'))).click();
  await waitFor('the bar gone', async () => (await app.session.findElements(css('.vrl-collage-bgbar'))).length === 0);
});

test('the menu keys show the grid and switch edge snapping off; moves then land on the grid; both are saved', { timeout: 60000 }, async () => {
  const settings = () => JSON.parse(readFileSync(path.join(dataDir(), 'settings.json'), 'utf8'));
  await pressKeys(['ctrl+r']);
  await find('[data-testid=collage-grid]');
  await pressKeys(['ctrl+u']);
  await waitFor('grid on and edge snapping off in the settings file', async () => {
    const st = settings();
    return st.gridEnabled === true && st.snapToEdges === false ? st : null;
  });
  const g = settings().gridSizeMm;
  const { W, px } = await face();
  const R = px / W;
  // The topmost frame (drawn last): nothing covers its centre.
  const f = (await frames()).at(-1);
  const start = await centre(await frameEl(f.id));
  await dragAt(start, { x: start.x + 7.3 * R, y: start.y + 3.1 * R }, { steps: 4 });
  const moved = (await frames()).find((x) => x.id === f.id);
  for (const v of [moved.x, moved.y]) assert.ok(Math.abs(v / g - Math.round(v / g)) < 1e-9, `${v} on a ${g} mm grid`);
  assert.notDeepEqual([moved.x, moved.y], [f.x, f.y]);
  await shot('editor-grid');
});

test('a rotation handle turns the active frame, in 15° steps with Shift', { timeout: 60000 }, async () => {
  const f = (await frames()).at(-1);
  assert.equal(f.active, true);
  const c = await centre(await frameEl(f.id));
  const handle = await centre((await app.session.findElements(css('[data-handle=rotate]')))[1]);
  // Round the centre from the north-east handle towards the east, Shift held through the X server.
  const id = await mainWindowId();
  const menuBar = await js('return window.outerHeight - window.innerHeight');
  const r = Math.hypot(handle.x - c.x, handle.y - c.y);
  const a0 = Math.atan2(handle.y - c.y, handle.x - c.x);
  const at = (deg) => {
    const a = a0 + (deg * Math.PI) / 180;
    return ['mousemove', '--window', id, String(Math.round(c.x + r * Math.cos(a))), String(Math.round(c.y + r * Math.sin(a) + menuBar))];
  };
  const xdo = (...args) => run('xdotool', args, { timeout: 5000 });
  await xdo(...at(0));
  await xdo('keydown', 'shift');
  await xdo('mousedown', '1');
  for (const deg of [10, 25, 40]) await xdo(...at(deg));
  await xdo('mouseup', '1');
  await xdo('keyup', 'shift');
  const turned = (await frames()).find((x) => x.id === f.id);
  assert.equal(turned.rotation % 15, 0);
  assert.ok(turned.rotation >= 30 && turned.rotation <= 45, `rotation ${turned.rotation}`);
  assert.deepEqual([turned.x, turned.y, turned.w, turned.h], [f.x, f.y, f.w, f.h]);
  await shot('editor-rotated');
});

test('a double-click on an empty frame opens the file chooser; the chosen photograph joins the strip and fills the frame', { timeout: 90000 }, async () => {
  const extra = testJpegs()[3];
  assert.ok(extra && !photos.includes(extra), 'a fourth photograph');
  const before = await frames();
  await (await find('[data-testid=collage-panel] > button:last-child')).click();
  const added = await waitFor('a new frame', async () => {
    const now = await frames();
    return now.length === before.length + 1 ? now.find((x) => !before.some((b) => b.id === x.id)) : null;
  });
  assert.deepEqual([added.x, added.y, added.w, added.h, added.imageId], [10, 10, 100, 100, '']);
  // The new frame is on top: its centre is its own.
  const at = await centre(await frameEl(added.id));
  await app.session.actions({ async: true }).move({ origin: 'viewport', x: Math.round(at.x), y: Math.round(at.y) }).doubleClick().perform();
  const chooser = await windowId('(Öffnen|Open)');
  await sleep(500);
  await pressKeys(['ctrl+l'], chooser);
  const typed = await run('xdotool', ['type', '--delay', '15', extra], { timeout: 20000 });
  assert.equal(typed.code, 0, typed.stderr);
  await sleep(300);
  await pressKeys(['Return'], chooser);
  const filled = await waitFor('the frame filled', async () => (await frames()).find((x) => x.id === added.id && x.imageId), 60000);
  assert.equal(await stripCount(), 4);
  assert.equal(await js(`return document.querySelector('[data-testid=filmstrip-item][data-path="${extra}"]') !== null`), true);
  assert.ok(filled.imageId);
});

test('outside the collage Ctrl+A and Ctrl+D keep their menu meaning', { timeout: 60000 }, async () => {
  await pressKeys(['ctrl+1']);
  await waitFor('the editor gone', async () => (await app.session.findElements(css('[data-testid=collage-editor]'))).length === 0);
  await sleep(300);
  await pressKeys(['ctrl+a']);
  await waitFor('page text selected by the menu', async () => (await js('return String(window.getSelection()).length')) > 0);
  await js('window.getSelection().removeAllRanges();');
  await pressKeys(['ctrl+d']);
  await waitFor('the strip emptied by the menu', async () => (await stripCount()) === 0);
});
