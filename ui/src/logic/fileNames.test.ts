import { describe, expect, it } from 'vitest';
import {
  baseName,
  collageExportFileName,
  directoryOf,
  joinInDirectory,
  singleExportFileName,
  withFormatExtension,
} from './fileNames';
import type { CanvasConfig, WrapMethod } from '../types/records';

const config = (wrapMethod: WrapMethod, widthMm = 600, heightMm = 400): CanvasConfig => ({
  widthMm,
  heightMm,
  frameDepthMm: 25,
  overlapMm: 3,
  backMarginMm: 25,
  wrapMethod,
  outputDpi: 300,
});

describe('export file names', () => {
  it.each([
    ['photo.final.jpeg', 'photo.final'],
    ['photo', 'photo'],
    ['a.b.c.tif', 'a.b.c'],
  ])('base of %s is %s', (name, base) => {
    expect(baseName(name)).toBe(base);
  });

  it('proposes base, size, wrap and the format extension', () => {
    expect(singleExportFileName('photo.final.jpeg', config({ type: 'mirror' }), 'jpeg')).toBe(
      'photo.final_canvas_600x400_mirror.jpg',
    );
    expect(singleExportFileName('x.png', config({ type: 'solidColor', color: '#fff' }, 333.5, 200), 'tiff')).toBe(
      'x_canvas_333.5x200_color.tiff',
    );
  });

  it.each([
    [{ type: 'stretch' }, 'stretch'],
    [{ type: 'averageColor' }, 'average'],
    [{ type: 'imageWrap' }, 'imagewrap'],
  ] as [WrapMethod, string][])('wrap %j is named %s', (wrap, name) => {
    expect(singleExportFileName('a.jpg', config(wrap), 'pdf')).toBe(`a_canvas_600x400_${name}.pdf`);
  });

  it('names a collage after its size', () => {
    expect(collageExportFileName(config({ type: 'mirror' }, 500, 700), 'jpeg')).toBe('collage_500x700.jpg');
  });
});

describe('paths', () => {
  it.each([
    ['/home/u/Bilder/a.jpg', '/home/u/Bilder'],
    ['/a.jpg', '/'],
    ['a.jpg', null],
    ['', null],
    // A backslash is part of a Linux file name, not a separator.
    ['/home/u/back\\slash.jpg', '/home/u'],
  ])('directory of %j is %j', (path, dir) => {
    expect(directoryOf(path)).toBe(dir);
  });

  it.each([
    ['/home/u/a.jpg', 'b.tiff', '/home/u/b.tiff'],
    ['/a.jpg', 'b.tiff', '/b.tiff'],
    ['a.jpg', 'b.tiff', 'b.tiff'],
  ])('%s joined with %s', (path, name, joined) => {
    expect(joinInDirectory(path, name)).toBe(joined);
  });

  it.each([
    ['/out/foo', 'tiff', '/out/foo.tiff'],
    ['/out/foo.tif', 'tiff', '/out/foo.tif'],
    ['/out/foo.TIFF', 'tiff', '/out/foo.TIFF'],
    ['/out/foo.jpeg', 'jpeg', '/out/foo.jpeg'],
    ['/out/foo.png', 'jpeg', '/out/foo.png.jpg'],
    ['/out/foo.tiff', 'pdf', '/out/foo.tiff.pdf'],
    ['/out.d/foo', 'pdf', '/out.d/foo.pdf'],
    ['/out/.tiff', 'tiff', '/out/.tiff.tiff'],
  ] as const)('chosen %s for %s is written as %s', (chosen, format, written) => {
    expect(withFormatExtension(chosen, format)).toBe(written);
  });
});
