// The measuring half of bench/preview-latency.sh. Each change and its paint are timed inside the
// page on one clock: from the size select's change to two animation frames after the new print
// preview picture has loaded.
import path from 'node:path';
import { startApp, sleep } from '../tests/e2e/harness.mjs';

const changes = Number(process.argv[2] ?? 20);
const photo = path.resolve(process.argv[3]);
const DELAY_MS = 400;

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};
const ms = (x) => `${Math.round(x)} ms`;

async function waitFor(app, script, what, limit = 60000) {
  const until = Date.now() + limit;
  while (Date.now() < until) {
    if (await app.session.executeScript(script)) return;
    await sleep(100);
  }
  throw new Error(`${what} did not happen`);
}

// Changes the size to `value` as a person would (the select's change event), then resolves with
// the milliseconds until the new print preview was painted.
const CHANGE_AND_TIME = `
  const [value, done] = arguments;
  const select = document.querySelector('[data-testid=size-select]');
  const area = document.querySelector('[data-testid=picture-area]');
  const old = document.querySelector('[data-testid=canvas-picture]')?.getAttribute('src');
  let t0 = 0;
  const painted = () => requestAnimationFrame(() => requestAnimationFrame(() => {
    observer.disconnect();
    done(performance.now() - t0);
  }));
  const check = () => {
    const img = document.querySelector('[data-testid=canvas-picture]');
    if (!img || img.getAttribute('src') === old) return;
    observer.disconnect();
    if (img.complete && img.naturalWidth > 0) painted();
    else img.addEventListener('load', painted, { once: true });
  };
  const observer = new MutationObserver(check);
  observer.observe(area, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
  const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
  t0 = performance.now();
  setter.call(select, value);
  select.dispatchEvent(new Event('change', { bubbles: true }));
  setTimeout(() => { observer.disconnect(); done(-1); }, 20000);`;

const app = await startApp({ args: [photo], env: { LANG: 'en_US.UTF-8' } });
try {
  await waitFor(app, 'return !!document.querySelector("[data-testid=size-select]") && !!document.querySelector("[data-testid=canvas-picture]")', 'the photograph loading');
  await app.session.executeScript('window.__vrlEmit("menu-action", "view_print")');
  await waitFor(app, 'return document.querySelector("[data-testid=picture-area]")?.dataset.view === "print" && !!document.querySelector("[data-testid=canvas-picture]")', 'the first print preview');
  await sleep(1000);
  const sizes = ['600x400', '900x600', '750x500', '450x300'];
  const times = [];
  for (let i = 0; i < changes; i++) {
    const t = await app.session.executeAsyncScript(CHANGE_AND_TIME, sizes[i % sizes.length]);
    if (t < 0) throw new Error(`change ${i + 1}: no new preview within 20 s`);
    times.push(t - DELAY_MS);
    await sleep(300);
  }
  console.log(`24 MP photograph ${path.basename(photo)}: ${changes} size changes, time to the new print preview painted beyond the ${DELAY_MS} ms delay`);
  console.log(`  p50 ${ms(pct(times, 50))}   p95 ${ms(pct(times, 95))}   min ${ms(Math.min(...times))}   max ${ms(Math.max(...times))}`);
  console.log(`  target p50 < 100 ms: ${pct(times, 50) < 100 ? 'met' : 'missed'}`);
} finally {
  await app.stop();
}
