// Drives the real application through WebKitWebDriver. Every wait is bounded.
import { spawn, execFile } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, realpathSync, existsSync, chmodSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
const require = createRequire(path.join(repoRoot, 'ui', 'package.json'));
const { Builder, Key } = require('selenium-webdriver');
export { Key };

export const buildDir = path.resolve(repoRoot, process.env.VRL_BUILD_DIR ?? 'build');
export const binary = path.join(buildDir, 'vorlumen');
export const artifactsDir = path.join(repoRoot, 'tests', 'artifacts');

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

export async function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, ms) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(1000) });
      if (res.ok) return;
    } catch {
      /* not up yet */
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

// Runs a command with a hard time limit; resolves with {code, stdout, stderr}.
export function run(cmd, args, options = {}) {
  return new Promise((resolve) => {
    execFile(cmd, args, { timeout: options.timeout ?? 20000, killSignal: 'SIGKILL', ...options }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.code ?? 1) : 0, stdout: String(stdout), stderr: String(stderr), error });
    });
  });
}

const openerSchemes = ['http', 'https', 'mailto', 'tel'];

// The desktop's default program for web, mail and phone addresses, for this run only: it writes
// every address it is given to a file, so no real browser starts and the tests see what was opened.
function installFakeOpener(runDir, dataHome, configHome) {
  const log = path.join(runDir, 'opened.txt');
  const script = path.join(runDir, 'opener.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const apps = path.join(dataHome, 'applications');
  mkdirSync(apps, { recursive: true });
  mkdirSync(configHome, { recursive: true });
  writeFileSync(path.join(apps, 'vrl-e2e-opener.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=e2e opener', `Exec="${script}" %u`, 'NoDisplay=true',
    `MimeType=${openerSchemes.map((s) => `x-scheme-handler/${s};`).join('')}`, '',
  ].join('\n'));
  writeFileSync(path.join(configHome, 'mimeapps.list'), [
    '[Default Applications]', ...openerSchemes.map((s) => `x-scheme-handler/${s}=vrl-e2e-opener.desktop`), '',
  ].join('\n'));
  return log;
}

/** The addresses handed to the default program so far, in order. */
export function openedUris(app) {
  return existsSync(app.openedLog) ? readFileSync(app.openedLog, 'utf8').split('\n').filter(Boolean) : [];
}

let starts = 0;

/** Starts the driver and a session on the application; `args` are handed to the program (image paths). */
export async function startApp({ reuse, args = [], env: extraEnv = {} } = {}) {
  const runDir = reuse?.runDir ?? mkdtempSync(path.join(os.tmpdir(), 'vrl-e2e-'));
  const dataHome = path.join(runDir, 'data');
  mkdirSync(dataHome, { recursive: true });
  const configHome = path.join(runDir, 'config');
  const openedLog = installFakeOpener(runDir, dataHome, configHome);
  // Each fresh start its own id: an instance that outlived its test must not take the next start's hand-over.
  const appId = reuse?.appId ?? `org.vorlumen.Vorlumen.e2e${process.pid}n${++starts}`;
  const env = {
    ...process.env,
    XDG_DATA_HOME: dataHome,
    XDG_CACHE_HOME: path.join(runDir, 'cache'),
    XDG_CONFIG_HOME: configHome,
    VRL_APP_ID: appId,
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
    // Fails at once: the page may ask for updates, the test never waits for a network.
    VRL_UPDATE_FEED_URL: 'https://127.0.0.1:9/version.json',
    VRL_HELP_BASE_URL: 'https://127.0.0.1:9',
    ...extraEnv,
  };
  const port = await freePort();
  // Its own process group, so that stopping it also ends the program it started.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const killAll = (signal) => {
    try {
      process.kill(-driver.pid, signal);
    } catch {
      /* already gone */
    }
  };
  let driverLog = '';
  driver.stderr.on('data', (d) => {
    driverLog += d;
  });
  await waitForDriver(port, 15000);
  let session;
  try {
    session = await withTimeout(
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: 'Vorlumen',
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
        })
        .build(),
      30000,
      'starting the application session',
    );
  } catch (e) {
    // No session, no stop(): the driver (and the program it started) would outlive the test.
    killAll('SIGKILL');
    throw e;
  }
  await session.manage().setTimeouts({ script: 30000, pageLoad: 20000, implicit: 0 });
  const app = {
    session,
    env,
    runDir,
    appId,
    openedLog,
    driverPid: driver.pid,
    driverLog: () => driverLog,
    async stop() {
      try {
        await withTimeout(session.quit(), 15000, 'closing the session');
      } catch {
        /* the driver goes anyway */
      }
      killAll('SIGTERM');
      await sleep(200);
      killAll('SIGKILL');
    },
  };
  await waitForPage(app);
  return app;
}

/** The program's own processes (not the driver, not its web process). */
export function programPids(app) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const pgrp = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[2]);
      if (pgrp === app.driverPid && realpathSync(`/proc/${entry}/exe`) === realpathSync(binary)) pids.push(Number(entry));
    } catch {
      /* gone, or not ours to read */
    }
  }
  return pids;
}

/**
 * Runs `fn` with every thread of the program on one processor, so that work which takes a
 * fraction of a second on this machine lasts long enough for a key press to reach it.
 */
export async function onOneCore(app, fn) {
  const pids = programPids(app);
  if (pids.length === 0) throw new Error('the program process was not found');
  const masks = [];
  for (const pid of pids) {
    const shown = await run('taskset', ['-p', String(pid)], { timeout: 5000 });
    const mask = /:\s*([0-9a-f,]+)\s*$/i.exec(shown.stdout)?.[1];
    if (shown.code !== 0 || !mask) throw new Error(`taskset -p ${pid}: ${shown.stderr}`);
    masks.push([pid, mask]);
    const pinned = await run('taskset', ['-a', '-p', '1', String(pid)], { timeout: 5000 });
    if (pinned.code !== 0) throw new Error(`taskset -a -p 1 ${pid}: ${pinned.stderr}`);
  }
  try {
    return await fn();
  } finally {
    for (const [pid, mask] of masks) await run('taskset', ['-a', '-p', mask, String(pid)], { timeout: 5000 });
  }
}

export async function waitForPage(app, ms = 20000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const ready = await app.session.executeScript(
      'return !!(window.__vrlBridge && document.querySelector("[data-testid=app-root]"));',
    );
    if (ready) return;
    await sleep(100);
  }
  throw new Error('the page did not come up');
}

/** Calls a command through the page's bridge: {ok, value} or {ok:false, error}. */
export async function invoke(app, cmd, args = {}) {
  return app.session.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     window.__vrlBridge.invoke(cmd, args).then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error: typeof error === 'string' ? error : 'not a string: ' + String(error) }));`,
    cmd,
    args,
  );
}

/** Starts recording one event in the page; read it back with events(). */
export async function record(app, name) {
  await app.session.executeAsyncScript(
    `const [name, done] = arguments;
     window.__vrlRecorded = window.__vrlRecorded || {};
     const fresh = !(name in window.__vrlRecorded);
     window.__vrlRecorded[name] = [];
     if (!fresh) return done(true);  // one listener per event name; recording starts over
     window.__vrlBridge.listen(name, (p) => window.__vrlRecorded[name].push(p)).then(() => done(true));`,
    name,
  );
}

export async function events(app, name) {
  return app.session.executeScript('return (window.__vrlRecorded || {})[arguments[0]] || [];', name);
}

export async function waitForEvents(app, name, count, ms = 10000) {
  const until = Date.now() + ms;
  let got = [];
  while (Date.now() < until) {
    got = await events(app, name);
    if (got.length >= count) return got;
    await sleep(100);
  }
  return got;
}

/** Like invoke, but also returns how many of `eventName` had arrived when the answer came. */
export async function invokeCounting(app, cmd, args, eventName) {
  return app.session.executeAsyncScript(
    `const [cmd, args, name, done] = arguments;
     const seen = () => ((window.__vrlRecorded || {})[name] || []).length;
     window.__vrlBridge.invoke(cmd, args).then(
       (value) => done({ ok: true, value, eventsAtAnswer: seen() }),
       (error) => done({ ok: false, error: String(error), eventsAtAnswer: seen() }));`,
    cmd,
    args,
    eventName,
  );
}

/** The X window titled `title`, waiting for it to appear. */
export async function windowId(title) {
  for (let i = 0; i < 50; i++) {
    const r = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { timeout: 5000 });
    const ids = r.stdout.split('\n').filter(Boolean);
    if (ids.length > 0) return ids[ids.length - 1];
    await sleep(100);
  }
  throw new Error(`no window titled ${title} on the display`);
}

/** The X window of the application's main window (the visible one titled "Vorlumen"). */
export function mainWindowId() {
  return windowId('Vorlumen');
}

/** Focuses the window (the main one unless given) and sends keys through the X server. */
export async function pressKeys(keys, id) {
  id = id ?? (await mainWindowId());
  await run('xdotool', ['windowfocus', '--sync', id], { timeout: 5000 });
  const r = await run('xdotool', ['key', '--delay', '60', ...keys], { timeout: 10000 });
  if (r.code !== 0) throw new Error(`xdotool key ${keys.join(' ')} failed: ${r.stderr}`);
}

export async function screenshot(file) {
  const r = await run('import', ['-window', 'root', file], { timeout: 15000 });
  if (r.code !== 0) throw new Error(`screenshot failed: ${r.stderr}`);
}

/** Polls `check` until it gives a truthy value (returned) or `ms` have passed (thrown, with the last value). */
export async function waitFor(what, check, ms = 15000) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`${what}: not within ${ms} ms (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
}

/**
 * Answers the GTK file chooser titled `title` (a pattern) with a typed path: a file to open or to
 * save, or a folder ending in "/". Ctrl+L opens the location field of an open or folder chooser
 * and selects the name of a save dialog; GTK's inline completion (selected text) is dropped.
 */
export async function chooseInGtk(title, typed) {
  const chooser = await windowId(title);
  await sleep(400);
  await pressKeys(['ctrl+l', 'ctrl+a'], chooser);
  const r = await run('xdotool', ['type', '--delay', '12', typed], { timeout: 20000 });
  if (r.code !== 0) throw new Error(`xdotool type failed: ${r.stderr}`);
  await sleep(400);
  await pressKeys(['Delete', 'Return'], chooser);
  const closed = async () =>
    (await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { timeout: 5000 })).stdout.trim() === '';
  try {
    await waitFor(`the chooser "${title}" to close`, closed, 6000);
  } catch {
    // Now and then GTK's location field is still completing when Return arrives: once more, and
    // a picture of what the chooser showed.
    mkdirSync(artifactsDir, { recursive: true });
    await screenshot(path.join(artifactsDir, 'gtk-chooser-retry.png')).catch(() => {});
    if (!(await closed())) await pressKeys(['Return'], chooser);
    await waitFor(`the chooser "${title}" to close`, closed, 10000);
  }
}
