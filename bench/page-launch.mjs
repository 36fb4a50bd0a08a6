// The measuring half of bench/page-launch.sh; times are wall clock on this machine's one clock.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, sleep, binary } from '../tests/e2e/harness.mjs';

// When the newest program process began, in ms since 1970 (the kernel's start time, 10 ms steps):
// the launch measured from the program itself, not from the driver's session set-up.
function programStart() {
  const btime = Number(/^btime (\d+)$/m.exec(readFileSync('/proc/stat', 'utf8'))[1]);
  let newest = null;
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let cmd;
    try {
      cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    } catch {
      continue;
    }
    if (cmd[0] !== binary) continue;
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
    const at = btime * 1000 + (ticks * 1000) / 100;
    if (newest === null || at > newest) newest = at;
  }
  if (newest === null) throw new Error('the program process was not found');
  return newest;
}

const runs = Number(process.argv[2] ?? 5);
const dir = process.argv[3];
const photos = readdirSync(dir).filter((f) => f.endsWith('.jpg')).sort().map((f) => path.resolve(dir, f));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${Math.round(x)} ms`;

// Launch to the first frame the page painted: the paint timing's first contentful paint, on the
// same clock as the moment the launch was asked for.
async function firstFrame() {
  const app = await startApp();
  const launched = programStart();
  try {
    for (let i = 0; i < 100; i++) {
      const at = await app.session.executeScript(`
        const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
        return p ? [performance.timeOrigin, p.startTime] : null;`);
      if (at) return { total: at[0] + at[1] - launched, page: at[1] };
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
  const app = await startApp({ args: photos });
  const launched = programStart();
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
const totals = frames.map((f) => f.total);
console.log(`launch to first painted frame: median ${ms(median(totals))} (runs: ${totals.map(ms).join(', ')}; target 500 ms)`);
console.log(`  of it the page, from its navigation to the first paint: median ${ms(median(frames.map((f) => f.page)))}`);

const fifty = [];
for (let i = 0; i < Math.max(1, Math.min(runs, 3)); i++) fifty.push(await allThumbnails());
const total = median(fifty.map((r) => r.total));
const native = median(fifty.map((r) => r.native));
console.log(`launch with ${photos.length} photographs to all thumbnails painted: median ${ms(total)} (target 2500 ms)`);
console.log(`  native load_image + generate_filmstrip_thumbnail, 4 at a time: ${ms(native)} (${Math.round((100 * native) / total)} % of it)`);
