// End-to-end: material calibration in the real window. A new profile with its test pattern saved
// through the GTK save dialog, paused progress across a restart and a unit switch, an export
// scaled by the active profile, the editor and the deletion of the active profile.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, openSync, readSync, closeSync } from 'node:fs';
import path from 'node:path';
import {
  startApp, invoke, run, sleep, artifactsDir, pressKeys, screenshot, windowId, Key, waitFor
} from './harness.mjs';
import { testJpegs } from './photos.mjs';

let app;
const shots = path.join(artifactsDir, 'calibration');
const dataDir = () => path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen');
const readJson = (name) => {
  const file = path.join(dataDir(), name);
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
};


const css = (selector) => ({ css: selector });
const testId = (id) => css(`[data-testid="${id}"]`);
const find = (locator) => waitFor(`element ${JSON.stringify(locator)}`, async () => {
  const found = await app.session.findElements(locator);
  return found[0] ?? null;
});
const click = async (locator) => (await find(locator)).click();
const textOf = async (locator) => (await find(locator)).getText();
const typeInto = async (id, text) => {
  const el = await find(testId(id));
  // WebKit's driver does not release a chord's modifier: clear, then type.
  await el.clear();
  await el.sendKeys(text);
};
const profileRow = (name) => css(`[data-testid="cal-profile"][data-name="${name}"]`);
const inRow = (name, id) => css(`[data-testid="cal-profile"][data-name="${name}"] [data-testid="${id}"]`);
const wizardStep = async () => (await find(testId('cal-wizard'))).getAttribute('data-step');

async function openSettings() {
  if ((await app.session.findElements(testId('settings-dialog'))).length === 0) {
    await app.session.executeScript('window.__vrlEmit("menu-action", "settings")');
  }
  return find(testId('settings-dialog'));
}

async function chooseSetting(name, value) {
  await openSettings();
  await click(css(`[data-setting="${name}"] [data-value="${value}"]`));
}

/** Settings dialog → "Manage…": the calibration dialog's list. */
async function openCalibration() {
  if ((await app.session.findElements(testId('calibration-dialog'))).length > 0) return;
  const settings = await openSettings();
  const manage = await settings.findElement({ xpath: ".//button[contains(., 'Manage') or contains(., 'Verwalten')]" });
  await manage.click();
  await find(testId('calibration-dialog'));
}

async function closeCalibration() {
  const close = await app.session.findElements(testId('cal-close-x'));
  if (close.length > 0) await close[0].click();
}

async function closeDialogs() {
  await closeCalibration();
  if ((await app.session.findElements(testId('settings-dialog'))).length > 0) {
    await (await app.session.findElement(testId('settings-dialog'))).sendKeys(Key.ESCAPE);
    await waitFor('the settings dialog to close', async () => (await app.session.findElements(testId('settings-dialog'))).length === 0);
  }
}

async function shot(name) {
  await sleep(250);
  await screenshot(path.join(shots, `${name}.png`));
}

async function settingsOnDisk(check, what, ms = 5000) {
  return waitFor(what, () => {
    const s = readJson('settings.json');
    return s && check(s) ? s : null;
  }, ms);
}

before(async () => {
  mkdirSync(shots, { recursive: true });
  app = await startApp();
  await chooseSetting('language', 'en');
  await chooseSetting('units', 'metric');
}, { timeout: 60000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
}, { timeout: 30000 });

test('a new 500 x 500 mm profile: its pattern through the GTK save dialog, its factors, active on disk', { timeout: 90000 }, async () => {
  await openCalibration();
  await click(testId('cal-new'));
  assert.equal(await wizardStep(), '1');
  assert.equal(await (await find(testId('cal-size-1'))).getAttribute('aria-pressed'), 'true');
  await click(testId('cal-next'));
  assert.match(await textOf(testId('cal-wizard')), /Save the test image \(500 × 500 mm, length × width\)/);

  // The chooser is GTK's own window: WebDriver cannot reach it, the X server can.
  const dir = path.join(app.runDir, 'patterns');
  mkdirSync(dir, { recursive: true });
  await click(testId('cal-export'));
  const chooser = await windowId('Save test image');
  await sleep(500);
  await shot('gtk-save-dialog');
  await pressKeys(['ctrl+a'], chooser);
  const typed = await run('xdotool', ['type', '--delay', '15', path.join(dir, 'leinwand')], { timeout: 20000 });
  assert.equal(typed.code, 0, typed.stderr);
  await sleep(300);
  await pressKeys(['Return'], chooser);

  const file = path.join(dir, 'leinwand.jpg');
  await waitFor('the pattern file', () => existsSync(file), 30000);
  await waitFor('the export button back', async () => (await (await find(testId('cal-export'))).isEnabled()), 30000);
  assert.deepEqual((await app.session.findElements(testId('cal-export-error'))).length, 0);
  const id = await run('identify', ['-format', '%w %h %x %y %U', file]);
  assert.equal(id.stdout.trim(), '2953 2953 150 150 PixelsPerInch');
  const icc = await run('exiftool', ['-s', '-s', '-s', '-ICC_Profile:ProfileDescription', file]);
  assert.match(icc.stdout.trim(), /^sRGB/);
  // The profile's segment comes right after the start-of-image marker.
  const head = Buffer.alloc(18);
  const fd = openSync(file, 'r');
  readSync(fd, head, 0, 18, 0);
  closeSync(fd);
  assert.equal(head.subarray(0, 4).toString('hex'), 'ffd8ffe2');
  assert.equal(head.subarray(6, 17).toString('latin1'), 'ICC_PROFILE');

  await click(testId('cal-next'));
  await click(testId('cal-next'));
  assert.equal(await wizardStep(), '4');
  await typeInto('cal-measured-length', '495');
  await typeInto('cal-measured-width', '490');
  assert.equal(
    await textOf(testId('cal-computed')),
    'Computed compensation factors: Calibration active: length +1.01 % · width +2.04 % (file is exported scaled accordingly)',
  );
  await typeInto('cal-name', 'E2E Leinwand');
  await typeInto('cal-roll-width', '1118');
  await typeInto('cal-notes', 'matt');
  await click(testId('cal-save-profile'));

  const row = await find(profileRow('E2E Leinwand'));
  assert.equal(await row.getAttribute('data-active'), 'true');
  assert.match(await row.getText(), /E2E Leinwand ✓/);
  const saved = readJson('calibration_profiles.json').find((p) => p.name === 'E2E Leinwand');
  assert.equal(saved.factorLength, 500 / 495);
  assert.equal(saved.factorWidth, 500 / 490);
  assert.deepEqual([saved.testLengthMm, saved.testWidthMm, saved.rollWidthMm, saved.notes], [500, 500, 1118, 'matt']);
  assert.equal(await row.getAttribute('data-id'), saved.id);
  await settingsOnDisk((s) => s.activeCalibrationProfileId === saved.id, 'settings.json naming the new profile');
});

test('paused at step 3, the units switched and the program restarted: resumed at step 3 on the same test size', { timeout: 120000 }, async () => {
  await openCalibration();
  await click(testId('cal-new'));
  await click(testId('cal-size-3'));
  await click(testId('cal-next'));
  await click(testId('cal-next'));
  assert.equal(await wizardStep(), '3');
  await click(testId('cal-continue-later'));
  assert.match(await textOf(testId('cal-resume-banner')), /^Calibration in progress \(step 3\/4\) – resume\?/);
  await closeCalibration();

  await chooseSetting('units', 'imperial');
  await settingsOnDisk((s) => s.units === 'imperial', 'settings.json in inches');
  await closeDialogs();
  const previous = app;
  await app.stop();
  app = null;
  app = await startApp({ reuse: previous });

  await openCalibration();
  assert.match(await textOf(testId('cal-resume-banner')), /step 3\/4/);
  await click(testId('cal-resume'));
  assert.equal(await wizardStep(), '3');
  // 800 × 400 mm in inches, not the 762 × 381 mm of the inch table.
  assert.match(await textOf(testId('cal-wizard')), /target: 31\.5 × 15\.75 in, length × width/);
  await click(testId('cal-next'));
  await typeInto('cal-measured-length', '31');
  await typeInto('cal-measured-width', '15,5');
  assert.match(await textOf(testId('cal-computed')), /length \+1\.60 % · width \+1\.60 %/);
  await typeInto('cal-name', 'E2E Baumwolle');
  await click(testId('cal-save-profile'));
  await find(profileRow('E2E Baumwolle'));
  const saved = readJson('calibration_profiles.json').find((p) => p.name === 'E2E Baumwolle');
  assert.deepEqual([saved.testLengthMm, saved.testWidthMm], [800, 400]);
  assert.ok(Math.abs(saved.factorLength - 800 / (31 * 25.4)) < 1e-9, String(saved.factorLength));
  assert.ok(Math.abs(saved.factorWidth - 400 / (15.5 * 25.4)) < 1e-9, String(saved.factorWidth));
  assert.equal(await app.session.executeScript('return localStorage.getItem("vrl.calibrationWizard.v2")'), null);
  await closeCalibration();
  await chooseSetting('units', 'metric');
});

test('an export right after activating the anisotropic profile is scaled by its factors', { timeout: 90000 }, async () => {
  const source = testJpegs()[0];
  const dir = path.join(app.runDir, 'exports');
  mkdirSync(dir, { recursive: true });
  // No wrap and no margin: the file is the picture, so its size shows the factors alone.
  const config = { widthMm: 300, heightMm: 200, frameDepthMm: 0, overlapMm: 0, backMarginMm: 0, wrapMethod: { type: 'mirror' }, outputDpi: 100 };
  const exportTo = async (name) => {
    const r = await invoke(app, 'export_canvas', {
      imagePath: source,
      outputPath: path.join(dir, name),
      config,
      exportConfig: { format: 'jpeg', jpegQuality: 85, includeMarkers: false, tiffCompression: true },
      markerConfig: { showCutLines: false, showFoldLines: false, showStapleMarks: false, stapleSpacingMm: 50, lineColor: [0, 0, 0], lineWidth: 1 },
    });
    assert.equal(r.ok, true, r.error);
    const id = await run('identify', ['-format', '%w %h', path.join(dir, name)]);
    return id.stdout.trim().split(' ').map(Number);
  };

  await openCalibration();
  await click(testId('cal-none'));
  await settingsOnDisk((s) => s.activeCalibrationProfileId === null, 'settings.json without a profile');
  assert.deepEqual(await exportTo('plain.jpg'), [1181, 787]);

  const profile = readJson('calibration_profiles.json').find((p) => p.name === 'E2E Leinwand');
  const clicked = Date.now();
  await click(inRow('E2E Leinwand', 'cal-select'));
  // Written at once, not by the one-second timer of ordinary setting changes.
  await settingsOnDisk((s) => s.activeCalibrationProfileId === profile.id, 'settings.json naming the profile', 900);
  assert.ok(Date.now() - clicked < 1000);
  const [w, h] = await exportTo('calibrated.jpg');
  // Lengthwise: the height runs along the roll.
  assert.deepEqual([w, h], [Math.round((profile.factorWidth * 300 / 25.4) * 100), Math.round((profile.factorLength * 200 / 25.4) * 100)]);
  assert.deepEqual([w, h], [1205, 795]);
});

test('a new orientation in the editor leaves the factors as they were', { timeout: 60000 }, async () => {
  await openCalibration();
  const before = readJson('calibration_profiles.json').find((p) => p.name === 'E2E Leinwand');
  await click(inRow('E2E Leinwand', 'cal-edit'));
  await find(testId('cal-editor'));
  assert.equal(await (await find(testId('cal-edit-measured-length'))).getAttribute('value'), '495.00');
  await click(testId('cal-orientation-crosswise'));
  await click(testId('cal-edit-save'));
  await find(testId('cal-list'));
  const after = readJson('calibration_profiles.json').find((p) => p.id === before.id);
  assert.deepEqual(after, { ...before, defaultOrientation: 'crosswise' });
});

test('deleting the active profile after the confirmation leaves no compensation active', { timeout: 60000 }, async () => {
  await openCalibration();
  const gone = readJson('calibration_profiles.json').find((p) => p.name === 'E2E Leinwand');
  assert.equal(await (await find(profileRow('E2E Leinwand'))).getAttribute('data-active'), 'true');
  await click(inRow('E2E Leinwand', 'cal-delete'));
  // Under WebDriver the web view's confirmation box is answered through the session.
  const box = await waitFor('the confirmation box', async () => app.session.switchTo().alert());
  assert.equal(await box.getText(), 'Really delete profile "E2E Leinwand"?');
  await box.accept();
  await waitFor('the row to go', async () => (await app.session.findElements(profileRow('E2E Leinwand'))).length === 0);
  assert.equal(await (await find(testId('cal-none'))).getAttribute('data-active'), 'true');
  await settingsOnDisk((s) => s.activeCalibrationProfileId === null, 'settings.json without a profile');
  assert.equal(readJson('calibration_profiles.json').some((p) => p.id === gone.id), false);
});

test('screenshots: the list, each wizard step and the editor, in both languages and both units', { timeout: 150000 }, async () => {
  // A shrinking profile with notes, and one of an older file that holds factors only.
  const base = { id: '', defaultOrientation: null, rollWidthMm: null, createdAt: '' };
  for (const profile of [
    { ...base, name: 'E2E Seide', factorLength: 500 / 505, factorWidth: 500 / 502, testWidthMm: 500, testLengthMm: 500, notes: 'glänzend' },
    { ...base, name: 'E2E Alt', factorLength: 1.03, factorWidth: 0.99, testWidthMm: 0, testLengthMm: 0, notes: '' },
  ]) assert.equal((await invoke(app, 'save_calibration_profile', { profile })).ok, true);
  for (const lang of ['de', 'en']) {
    for (const units of ['metric', 'imperial']) {
      await closeCalibration();
      await chooseSetting('language', lang);
      await chooseSetting('units', units);
      await openCalibration();
      const tag = `${lang}-${units}`;
      await find(profileRow('E2E Alt'));
      await shot(`${tag}-list`);
      await click(testId('cal-new'));
      await shot(`${tag}-step1`);
      for (const step of [2, 3, 4]) {
        await click(testId('cal-next'));
        if (step === 4) {
          await typeInto('cal-measured-length', units === 'metric' ? '505,5' : '19.8');
          await typeInto('cal-measured-width', 'x1');
          await typeInto('cal-roll-width', units === 'metric' ? '199' : '44');
        }
        await shot(`${tag}-step${step}`);
      }
      for (let i = 0; i < 3; i++) await click(testId('cal-back'));
      await click(testId('cal-cancel'));
      await click(inRow('E2E Baumwolle', 'cal-edit'));
      await shot(`${tag}-editor`);
      await click(testId('cal-edit-cancel'));
      await click(inRow('E2E Alt', 'cal-edit'));
      await find(testId('cal-factors-only'));
      await shot(`${tag}-editor-factors-only`);
      await click(testId('cal-edit-cancel'));
    }
  }
  await closeDialogs();
});
