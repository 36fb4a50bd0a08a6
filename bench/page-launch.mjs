// The measuring half of bench/page-launch.sh; times are wall clock on this machine's one clock.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { startApp, sleep } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] ?? 5);
const dir = process.argv[3];
const photos = readdirSync(dir).filter((f) => f.endsWith('.jpg')).sort().map((f) => path.resolve(dir, f));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${Math.round(x)} ms`;

// Launch to the first frame the page painted: the paint timing's first contentful paint, on the
// same clock as the moment the launch was asked for.
async function firstFrame() {
  const launched = Date.now();
  const app = await startApp();
  try {
    for (let i = 0; i < 100; i++) {
      const at = await app.session.executeScript(`
        const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
        return p ? performance.timeOrigin + p.startTime : null;`);
      if (at) return at - launched;
      await sleep(50);
    }
    throw new Error('no paint timing');
  } finally {
    await app.stop();
  }
}

// Launch with the photographs to every strip thumbnail painted; then the native commands the strip
// asked for, timed again from the page four at a time as the strip runs them.
async function allThumbnails() {
  const launched = Date.now();
  const app = await startApp({ args: photos });
  try {
    let done = null;
    for (let i = 0; i < 1200 && !done; i++) {
      const n = await app.session.executeScript(`return [...document.querySelectorAll('[data-testid=filmstrip-item] img')]
        .filter((img) => img.complete && img.naturalWidth > 0).length`);
      if (n >= photos.length) done = Date.now() - launched;
      else await sleep(25);
    }
    if (!done) throw new Error('the thumbnails did not all arrive');
    const native = await app.session.executeAsyncScript(`
      const [paths, finish] = arguments;
      const started = performance.now();
      let next = 0;
      const lane = async () => {
        while (next < paths.length) {
          const p = paths[next++];
          await window.__vrlBridge.invoke('load_image', { path: p });
          await window.__vrlBridge.invoke('generate_filmstrip_thumbnail', { path: p });
        }
      };
      Promise.all([lane(), lane(), lane(), lane()]).then(() => finish(performance.now() - started), (e) => finish(-1));`, photos);
    return { total: done, native };
  } finally {
    await app.stop();
  }
}

const frames = [];
for (let i = 0; i < runs; i++) frames.push(await firstFrame());
console.log(`launch to first painted frame: median ${ms(median(frames))} (runs: ${frames.map(ms).join(', ')}; target 500 ms)`);

const fifty = [];
for (let i = 0; i < Math.max(1, Math.min(runs, 3)); i++) fifty.push(await allThumbnails());
const total = median(fifty.map((r) => r.total));
const native = median(fifty.map((r) => r.native));
console.log(`launch with ${photos.length} photographs to all thumbnails painted: median ${ms(total)} (target 2500 ms)`);
console.log(`  native load_image + generate_filmstrip_thumbnail, 4 at a time: ${ms(native)} (${Math.round((100 * native) / total)} % of it)`);
