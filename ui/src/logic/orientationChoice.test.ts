import { describe, expect, it } from 'vitest';
import {
  decideBatchOrientations,
  decideSingleOrientation,
  displayLength,
  factorPercent,
  overWideIndices,
  parseRollWidthInput,
  rollWidthWarning,
} from './orientationChoice';
import type { CanvasConfig } from '../types/records';

// A print of 400 x 300 mm once edges and back margin are added.
const config = (widthMm = 300, heightMm = 200): CanvasConfig => ({
  widthMm,
  heightMm,
  frameDepthMm: 25,
  overlapMm: 3,
  backMarginMm: 25,
  wrapMethod: { type: 'mirror' },
  outputDpi: 300,
});
const stretchy = { factorLength: 1.02, factorWidth: 1.0 };

describe('decideSingleOrientation', () => {
  it.each([
    ['no profile', null],
    ['an isotropic profile', { factorLength: 1.0, factorWidth: 1.0005 }],
  ])('with %s exports lengthwise without asking', (_, profile) => {
    expect(decideSingleOrientation(profile, config(), 350, false)).toEqual({ kind: 'decided', orientation: 'lengthwise' });
  });

  it('asks with the recommendation when the profile has no default', () => {
    const d = decideSingleOrientation(stretchy, config(), 350, false);
    expect(d).toMatchObject({ kind: 'dialog', printSize: { widthMm: 400, heightMm: 300 }, initialOrientations: ['crosswise'] });
    if (d.kind === 'dialog') expect(d.recommendation).toMatchObject({ reason: 'onlyOneFits', lengthwiseFits: false });
  });

  it('a saved default is used, except where only the other orientation fits', () => {
    const lengthwiseDefault = { ...stretchy, defaultOrientation: 'lengthwise' as const };
    expect(decideSingleOrientation(lengthwiseDefault, config(), null, false)).toEqual({ kind: 'decided', orientation: 'lengthwise' });
    expect(decideSingleOrientation(lengthwiseDefault, config(), 350, false)).toEqual({ kind: 'decided', orientation: 'crosswise' });
    expect(decideSingleOrientation(lengthwiseDefault, config(), null, true).kind).toBe('dialog');
  });

  it('a saved default with which neither orientation fits still shows the dialog', () => {
    const d = decideSingleOrientation({ ...stretchy, defaultOrientation: 'crosswise' }, config(), 250, false);
    expect(d).toMatchObject({ kind: 'dialog', initialOrientations: ['lengthwise'] });
  });
});

describe('decideBatchOrientations', () => {
  const sizes = [
    { widthMm: 400, heightMm: 300 },
    { widthMm: 300, heightMm: 300 },
  ];

  it('without an anisotropic profile every image goes lengthwise', () => {
    expect(decideBatchOrientations(null, sizes, null)).toEqual({ kind: 'decided', orientations: ['lengthwise', 'lengthwise'] });
  });

  it('a saved default holds for every image that fits it', () => {
    const profile = { ...stretchy, defaultOrientation: 'lengthwise' as const };
    expect(decideBatchOrientations(profile, sizes, 350)).toEqual({ kind: 'decided', orientations: ['crosswise', 'lengthwise'] });
    expect(decideBatchOrientations(profile, sizes, null)).toEqual({ kind: 'decided', orientations: ['lengthwise', 'lengthwise'] });
    expect(decideBatchOrientations(profile, sizes, 250).kind).toBe('dialog');
  });

  it('otherwise opens the dialog with the batch plan', () => {
    const d = decideBatchOrientations(stretchy, sizes, 1000);
    expect(d.kind).toBe('dialog');
    if (d.kind === 'dialog') expect(d.plan.orientations).toHaveLength(2);
  });
});

describe('roll width checks', () => {
  it('lists the prints wider than the roll in their orientation', () => {
    const sizes = [
      { widthMm: 400, heightMm: 300 },
      { widthMm: 300, heightMm: 200 },
    ];
    expect(overWideIndices(sizes, ['lengthwise', 'lengthwise'], stretchy, 350)).toEqual([0]);
    expect(overWideIndices(sizes, ['crosswise', 'lengthwise'], stretchy, 350)).toEqual([]);
    expect(overWideIndices(sizes, ['lengthwise', 'lengthwise'], stretchy, null)).toEqual([]);
  });

  it('warns for an isotropic profile when a print is too wide either way', () => {
    const iso = { factorLength: 1, factorWidth: 1 };
    expect(rollWidthWarning(iso, 250, config(), [])).toEqual({ kind: 'single', widthMm: 400, heightMm: 300, rollMm: 250 });
    expect(rollWidthWarning(iso, 350, config(), [])).toBeNull();
    expect(rollWidthWarning(iso, 250, config(), [config(), config(100, 100), null])).toEqual({ kind: 'batch', count: 1, rollMm: 250 });
    expect(rollWidthWarning(stretchy, 250, config(), [])).toBeNull();
    expect(rollWidthWarning(iso, null, config(), [])).toBeNull();
  });
});

describe('display and input', () => {
  it.each([
    [700, 'metric', '70.0'],
    [333.5, 'metric', '33.4'],
    [700, 'imperial', '27.6'],
    [25.4, 'imperial', '1.0'],
  ])('%s mm in %s is %s', (mm, units, text) => {
    expect(displayLength(mm, units)).toBe(text);
  });

  it('shows factors as percent with two decimals', () => {
    expect(factorPercent(1.02)).toBe('2.00');
    expect(factorPercent(0.985)).toBe('-1.50');
  });

  it.each([
    ['199', { kind: 'ignore' }],
    ['2501', { kind: 'ignore' }],
    ['abc', { kind: 'ignore' }],
    ['', { kind: 'clear' }],
    ['800', { kind: 'set', mm: 800 }],
    ['800.7', { kind: 'set', mm: 800 }],
    ['2500', { kind: 'set', mm: 2500 }],
  ])('roll width input %j', (text, expected) => {
    expect(parseRollWidthInput(text)).toEqual(expected);
  });
});
