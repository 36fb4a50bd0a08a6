// End-to-end: the real window, its page, the bridge, the menu and the single-instance hand-over.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, statSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {
  startApp, invoke, invokeCounting, record, waitForEvents, events, run, sleep, binary, artifactsDir,
  pressKeys, screenshot, windowId, openedUris, Key,
} from './harness.mjs';
import { testJpegs } from './photos.mjs';

let app;

const notFound = (r, cmd) => !r.ok && r.error === `Command ${cmd} not found`;

before(async () => {
  mkdirSync(artifactsDir, { recursive: true });
  app = await startApp();
}, { timeout: 60000 });

after(async () => {
  const runDir = app?.runDir;
  if (app) await app.stop();
  if (runDir) rmSync(runDir, { recursive: true, force: true });
}, { timeout: 30000 });

test('ping answers pong through the bridge; unknown names are not found', { timeout: 20000 }, async () => {
  assert.deepEqual(await invoke(app, 'ping'), { ok: true, value: 'pong' });
  assert.deepEqual(await invoke(app, 'PING'), { ok: false, error: 'Command PING not found' });
  const bad = await invoke(app, 'sync_menu_check', { checked: true });
  assert.equal(bad.ok, false);
  assert.match(bad.error, /^invalid args `id` for command `sync_menu_check`/);
});

test('the page is served from the executable with its policy; the view stays on it', { timeout: 30000 }, async () => {
  const r = await app.session.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const unknown = await fetch('/no/such/page');
      const script = document.querySelector('script[type=module]')?.getAttribute('src') ?? '';
      const js = await fetch(script);
      const logo = await fetch('/logo-32.png');
      const inline = document.createElement('script');
      inline.textContent = 'window.__vrlInlineRan = true;';
      document.head.appendChild(inline);
      await new Promise((r) => setTimeout(r, 100));
      done({
        unknownText: await unknown.text(),
        unknownType: unknown.headers.get('content-type'),
        csp: unknown.headers.get('content-security-policy'),
        scriptType: js.headers.get('content-type'),
        logoType: logo.headers.get('content-type'),
        inlineRan: window.__vrlInlineRan === true,
      });
    })().catch((e) => done({ error: String(e) }));`);
  assert.equal(r.error, undefined, r.error);
  assert.match(r.unknownText, /<div id="root"><\/div>/);
  assert.match(r.unknownType, /^text\/html/);
  assert.equal(r.csp, "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'");
  assert.match(r.scriptType, /^text\/javascript/);
  assert.match(r.logoType, /^image\/png/);
  assert.equal(r.inlineRan, false, 'the policy lets no inline script run');

  // Navigation away from the page is refused; the bridge keeps working.
  await app.session.executeScript('window.__vrlStay = 1; location.href = "http://127.0.0.1:9/elsewhere";');
  await sleep(500);
  assert.equal(await app.session.executeScript('return location.href + " " + window.__vrlStay'), 'app://localhost/index.html 1');
  assert.deepEqual(await invoke(app, 'ping'), { ok: true, value: 'pong' });
});

test('links for a new window go to the default program; nothing else leaves the page', { timeout: 40000 }, async () => {
  // A foreign origin that must never be asked for anything.
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    res.end('<p>foreign</p>');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const foreign = `http://127.0.0.1:${server.address().port}`;
  try {
    await app.session.executeScript(`
      const box = document.createElement('div');
      box.id = 'e2e-links';
      for (const [id, href, target] of arguments[0]) {
        const a = document.createElement('a');
        a.id = id;
        a.href = href;
        a.textContent = id;
        a.style.display = 'block';
        if (target) a.target = target;
        box.appendChild(a);
      }
      document.body.prepend(box);`, [
      ['new-https', 'https://example.test/new?a=1', '_blank'],
      ['new-mailto', 'mailto:info@example.test', '_blank'],
      ['new-tel', 'tel:+41000000', '_blank'],
      ['new-file', 'file:///etc/passwd', '_blank'],
      ['same-window', `${foreign}/plain`],
      ['ctrl-click', 'http://example.test/ctrl'],
    ]);
    for (const id of ['new-https', 'new-mailto', 'new-tel', 'new-file', 'same-window']) {
      await app.session.findElement({ id }).click();
    }
    await app.session.actions().keyDown(Key.CONTROL).click(await app.session.findElement({ id: 'ctrl-click' })).keyUp(Key.CONTROL).perform();
    // A frame of another origin, a frame of text, a window opened by script, the main view to about:blank.
    await app.session.executeScript(`
      const [foreign] = arguments;
      const frame = document.createElement('iframe');
      frame.src = foreign + '/frame';
      document.body.appendChild(frame);
      const text = document.createElement('iframe');
      text.id = 'e2e-srcdoc';
      text.srcdoc = '<p id="inside">inside</p>';
      document.body.appendChild(text);
      window.open(foreign + '/popup');
      location.href = 'about:blank';`, foreign);
    const expected = ['http://example.test/ctrl', 'https://example.test/new?a=1', 'mailto:info@example.test', 'tel:+41000000'];
    for (let i = 0; i < 50 && openedUris(app).length < expected.length; i++) await sleep(100);
    await sleep(500);
    assert.deepEqual(openedUris(app).sort(), expected);
    assert.deepEqual(hits, [], 'the foreign origin was asked');
    assert.equal(await app.session.executeScript('return location.href'), 'app://localhost/index.html');
    assert.equal(await app.session.executeScript(
      'return document.getElementById("e2e-srcdoc").contentDocument?.getElementById("inside") ?? null'), null);
    assert.equal((await app.session.getAllWindowHandles()).length, 1);
    assert.deepEqual(await invoke(app, 'ping'), { ok: true, value: 'pong' });
  } finally {
    server.close();
    await app.session.executeScript('document.getElementById("e2e-links")?.remove(); document.querySelectorAll("iframe").forEach((f) => f.remove());');
  }
});

test('full screen is toggled natively and sends no event', { timeout: 30000 }, async () => {
  await record(app, 'menu-action');
  const before = await invoke(app, 'plugin:window|is_fullscreen');
  assert.deepEqual(before, { ok: true, value: false });
  await pressKeys(['ctrl+shift+f']);
  await sleep(400);
  assert.deepEqual(await invoke(app, 'plugin:window|is_fullscreen'), { ok: true, value: true });
  await pressKeys(['ctrl+shift+f']);
  await sleep(400);
  assert.deepEqual(await invoke(app, 'plugin:window|is_fullscreen'), { ok: true, value: false });
  assert.deepEqual(await events(app, 'menu-action'), []);
});

test('check_quality rates the worked example', { timeout: 20000 }, async (t) => {
  const config = {
    widthMm: 600, heightMm: 400, frameDepthMm: 25, overlapMm: 40, backMarginMm: 25,
    wrapMethod: { type: 'mirror' }, outputDpi: 300,
  };
  const r = await invoke(app, 'check_quality', { imageWidth: 6000, imageHeight: 4000, config });
  if (notFound(r, 'check_quality')) return t.skip('check_quality is not in the command table yet');
  assert.equal(r.ok, true, r.error);
  assert.equal(r.value.actualExportDpi, 211);
  assert.equal(r.value.rating, 'green');
  assert.equal(r.value.targetWidthPx, 5649);
  assert.equal(r.value.targetHeightPx, 3987);
  assert.deepEqual(r.value.warnings, []);
});

test('export_canvas of a small image reports its steps before the answer and writes the file', { timeout: 60000 }, async (t) => {
  const dir = path.join(app.runDir, 'export');
  mkdirSync(dir, { recursive: true });
  const source = path.join(dir, 'source.jpg');
  const made = await run('convert', ['-size', '400x300', 'gradient:#3060c0-#e0a040', '-quality', '90', source]);
  assert.equal(made.code, 0, made.stderr);
  const output = path.join(dir, 'canvas.tiff');
  await record(app, 'export-progress');
  const r = await invokeCounting(app, 'export_canvas', {
    imagePath: source,
    outputPath: output,
    config: { widthMm: 100, heightMm: 80, frameDepthMm: 20, overlapMm: 3, backMarginMm: 10, wrapMethod: { type: 'mirror' }, outputDpi: 100 },
    exportConfig: { format: 'tiff', jpegQuality: 90, includeMarkers: true, tiffCompression: true },
    markerConfig: {
      showCutLines: true, showFoldLines: true, showStapleMarks: false, stapleSpacingMm: 50,
      lineColor: [0, 0, 0], lineWidth: 1,
    },
    crop: null,
  }, 'export-progress');
  if (notFound(r, 'export_canvas')) return t.skip('export_canvas is not in the command table yet');
  assert.equal(r.ok, true, r.error);
  const progress = await events(app, 'export-progress');
  // The pipeline reports step 5 and the worker reports it once more before answering.
  assert.deepEqual(progress.map((p) => p.step), [1, 2, 3, 4, 5, 5]);
  assert.ok(progress.every((p) => p.totalSteps === 5));
  assert.equal(progress[0].label, 'Bild laden…');
  assert.equal(progress[5].label, 'Abgeschlossen');
  assert.equal(r.eventsAtAnswer, 6, 'the last progress event arrives before the answer');
  assert.equal(r.value.main.outputPath, output);
  assert.ok(existsSync(output));
  assert.equal(r.value.main.fileSizeBytes, statSync(output).size);
  assert.equal(r.value.main.format, 'TIFF');
  const id = await run('identify', ['-format', '%w %h', output]);
  assert.equal(id.stdout.trim(), `${r.value.main.widthPx} ${r.value.main.heightPx}`);
});

test('a second start hands a relative path over as one open-files event', { timeout: 40000 }, async () => {
  // The page took the start-up list already; this take only makes sure the list is gone.
  await invoke(app, 'take_pending_open_files');
  await record(app, 'open-files');
  const other = path.join(app.runDir, 'second start');
  mkdirSync(other, { recursive: true });
  copyFileSync(testJpegs()[0], path.join(other, 'Bild.JPG'));
  writeFileSync(path.join(other, 'notes.txt'), 'x');
  const second = await run(binary, ['Bild.JPG', 'notes.txt', 'missing.png'], { cwd: other, env: app.env, timeout: 20000 });
  assert.equal(second.code, 0, `second start failed: ${second.stderr}`);
  const got = await waitForEvents(app, 'open-files', 1);
  await sleep(300);
  assert.deepEqual(await events(app, 'open-files'), [[path.join(other, 'Bild.JPG')]]);
  assert.equal(got.length, 1);
  // The page puts it into its image strip and shows it.
  let shown = '';
  for (let i = 0; i < 100 && !shown.includes('Bild.JPG'); i++) {
    await sleep(100);
    shown = await app.session.executeScript(
      'return [...document.querySelectorAll("[data-testid=filmstrip-item]")].map((e) => e.textContent).join("|")');
  }
  assert.ok(shown.includes('Bild.JPG'), shown);
  // A second start with no files still answers and sends nothing.
  const empty = await run(binary, [], { cwd: other, env: app.env, timeout: 20000 });
  assert.equal(empty.code, 0);
  await sleep(300);
  assert.equal((await events(app, 'open-files')).length, 1);
});

test('an accelerator reaches the page as exactly one menu-action and not as a page key', { timeout: 40000 }, async () => {
  await record(app, 'menu-action');
  await app.session.executeScript(`
    window.__vrlKeys = [];
    window.addEventListener('keydown', (e) => window.__vrlKeys.push((e.ctrlKey ? 'ctrl+' : '') + e.key), true);
    const input = document.createElement('input');
    input.id = 'e2e-text';
    input.value = 'abc';
    document.body.appendChild(input);
    input.focus();
    input.setSelectionRange(3, 3);`);
  await pressKeys(['ctrl+comma']);
  const got = await waitForEvents(app, 'menu-action', 1, 10000);
  await sleep(500);
  assert.deepEqual(await events(app, 'menu-action'), ['settings']);
  assert.equal(got.length, 1);
  const keys = await app.session.executeScript('return window.__vrlKeys');
  assert.ok(!keys.includes('ctrl+,'), `the page also saw the shortcut: ${keys}`);
  // The page opened its settings dialog for it; closed again, the field gets the focus back.
  await pressKeys(['Escape']);
  await sleep(300);
  await app.session.executeScript('document.getElementById("e2e-text").focus()');

  // Backspace stays with the page's text field: no menu action, one character gone.
  await pressKeys(['BackSpace']);
  await sleep(500);
  assert.deepEqual(await events(app, 'menu-action'), ['settings']);
  assert.equal(await app.session.executeScript('return document.getElementById("e2e-text").value'), 'ab');

  // A check item toggles its own mark and is passed on as well.
  await pressKeys(['ctrl+r']);
  await waitForEvents(app, 'menu-action', 2, 10000);
  await sleep(300);
  assert.deepEqual(await events(app, 'menu-action'), ['settings', 'toggle_grid']);
  // Neither Ctrl+R nor F5 reloads the page: the field added above is still there.
  await pressKeys(['F5']);
  await sleep(500);
  assert.equal(await app.session.executeScript('return document.getElementById("e2e-text")?.value ?? null'), 'ab');
  assert.deepEqual(await events(app, 'menu-action'), ['settings', 'toggle_grid']);
  await app.session.executeScript('document.getElementById("e2e-text").remove()');
});

test('the window with its menu open, in German and in English', { timeout: 60000 }, async () => {
  // The page sends its own language at start (English on an English desktop): begin in German.
  assert.deepEqual(await invoke(app, 'set_menu_language', { lang: 'de' }), { ok: true, value: null });
  await screenshot(path.join(artifactsDir, 'window.png'));
  // F10 opens the first menu: the file menu with its shortcuts.
  await pressKeys(['F10']);
  await sleep(400);
  await screenshot(path.join(artifactsDir, 'menu-de.png'));
  await pressKeys(['Escape', 'Escape']);
  // Help items open the help site in the default browser, the guide in the menu's language.
  const openedBefore = openedUris(app).length;
  const chooseHelp = async (downs) => {
    const count = openedUris(app).length;
    await pressKeys(['F10', 'Left', ...Array(downs).fill('Down'), 'Return']);
    for (let i = 0; i < 50 && openedUris(app).length === count; i++) await sleep(100);
  };
  await chooseHelp(1);
  assert.deepEqual(await invoke(app, 'set_menu_language', { lang: 'en' }), { ok: true, value: null });
  await chooseHelp(1);
  await chooseHelp(2);
  assert.deepEqual(openedUris(app).slice(openedBefore),
    ['https://127.0.0.1:9/anleitung.html', 'https://127.0.0.1:9/en/guide.html', 'https://127.0.0.1:9/hilfe.html']);
  assert.deepEqual(await invoke(app, 'sync_menu_check', { id: 'grid_in_13', checked: true }), { ok: true, value: null });
  // The view menu with the grid sizes open.
  await pressKeys(['F10', 'Right', 'Right', ...Array(8).fill('Down'), 'Right']);
  await sleep(400);
  await screenshot(path.join(artifactsDir, 'menu-en.png'));
  await pressKeys(['Escape', 'Escape', 'Escape']);
  assert.deepEqual(await invoke(app, 'set_menu_language', { lang: 'de' }), { ok: true, value: null });
  for (const f of ['window.png', 'menu-de.png', 'menu-en.png']) assert.ok(statSync(path.join(artifactsDir, f)).size > 1000);
});

test('native dialogs answer the page: confirm, message, a cancelled open dialog', { timeout: 60000 }, async () => {
  const ask = (cmd, args) => app.session.executeScript(
    `window.__vrlDialog = null;
     window.__vrlBridge.invoke(arguments[0], arguments[1]).then(
       (v) => { window.__vrlDialog = { ok: true, v }; }, (e) => { window.__vrlDialog = { ok: false, e: String(e) }; });`,
    cmd, args);
  const answer = async () => {
    for (let i = 0; i < 100; i++) {
      const a = await app.session.executeScript('return window.__vrlDialog');
      if (a) return a;
      await sleep(100);
    }
    throw new Error('the dialog was not answered');
  };
  await ask('plugin:dialog|confirm', { message: 'Profil löschen?', title: 'Frage' });
  const dialog = await windowId('Frage');
  await sleep(300);
  await screenshot(path.join(artifactsDir, 'confirm.png'));
  await pressKeys(['Return'], dialog);
  assert.deepEqual(await answer(), { ok: true, v: true });
  await ask('plugin:dialog|confirm', { message: 'Noch einmal?', title: 'Frage' });
  await pressKeys(['Escape'], await windowId('Frage'));
  assert.deepEqual(await answer(), { ok: true, v: false });
  await ask('plugin:dialog|message', { message: 'Fertig.', title: 'Hinweis', kind: 'info' });
  await pressKeys(['Return'], await windowId('Hinweis'));
  assert.deepEqual(await answer(), { ok: true, v: null });
  await ask('plugin:dialog|open', { title: 'Bilder wählen', multiple: true, filters: [{ name: 'Images', extensions: ['jpg', 'png'] }] });
  await pressKeys(['Escape'], await windowId('Bilder wählen'));
  assert.deepEqual(await answer(), { ok: true, v: null });
  assert.deepEqual(await invoke(app, 'plugin:opener|open_url', { url: 'file:///etc/passwd' }),
    { ok: false, error: 'Not allowed to open file:///etc/passwd' });
});

test('closing the window keeps its geometry and the page\'s local storage for the next start', { timeout: 60000 }, async () => {
  await app.session.executeScript('localStorage.setItem("vrl-language", "en")');
  await app.stop();
  const file = path.join(app.env.XDG_DATA_HOME, 'org.vorlumen.Vorlumen', '.window-state.json');
  for (let i = 0; i < 50 && !existsSync(file); i++) await sleep(100);
  const state = JSON.parse(readFileSync(file, 'utf8'));
  assert.ok(state.width >= 1024 && state.height >= 700, JSON.stringify(state));
  assert.equal(typeof state.maximized, 'boolean');
  const previous = app;
  app = null;
  app = await startApp({ reuse: previous });
  assert.equal(await app.session.executeScript('return localStorage.getItem("vrl-language")'), 'en');
  // The new instance is the primary again and answers as before.
  assert.deepEqual(await invoke(app, 'take_pending_open_files'), { ok: true, value: [] });
});
