// Real photographs for the journeys: Debian's ukui-wallpapers package (JPEG baseline and progressive,
// PNG, 3640-3840 x 2400), downloaded once and unpacked into a cache folder outside the repository.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const cacheDir = process.env.VRL_TEST_PHOTOS ?? path.join(os.homedir(), '.cache', 'vorlumen-test-photos');
const photoDir = path.join(cacheDir, 'usr', 'share', 'backgrounds');

/** Absolute paths of the cached photographs (sorted); downloads the package on first use. */
export function testPhotos() {
  if (!existsSync(photoDir)) {
    mkdirSync(cacheDir, { recursive: true });
    const tmp = mkdtempSync(path.join(os.tmpdir(), 'vrl-photos-'));
    try {
      execFileSync('apt-get', ['download', 'ukui-wallpapers'], { cwd: tmp, stdio: 'ignore', timeout: 120000 });
      const deb = readdirSync(tmp).find((f) => f.endsWith('.deb'));
      if (!deb) throw new Error('ukui-wallpapers could not be downloaded');
      execFileSync('dpkg', ['-x', path.join(tmp, deb), cacheDir], { stdio: 'ignore', timeout: 60000 });
    } finally {
      rmSync(tmp, { recursive: true, force: true });
    }
  }
  return readdirSync(photoDir)
    .filter((f) => /\.(jpe?g|png)$/i.test(f))
    .sort()
    .map((f) => path.join(photoDir, f));
}

/** The cached JPEG photographs. */
export function testJpegs() {
  return testPhotos().filter((p) => /\.jpe?g$/i.test(p));
}
