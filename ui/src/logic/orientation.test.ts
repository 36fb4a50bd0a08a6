import { describe, expect, it } from 'vitest';
import {
  isAnisotropic,
  packStrips,
  planBatchOrientations,
  planForChosenOrientations,
  printSizeMm,
  recommendOrientation,
  rollWidthInUse,
  type PrintSize,
} from './orientation';
import type { PrintOrientation } from '../types/records';

const stretchy = { factorLength: 1.02, factorWidth: 1.0 };
const size = (widthMm: number, heightMm: number): PrintSize => ({ widthMm, heightMm });

describe('print size and profile', () => {
  it('adds wrap edges and back margin on both sides', () => {
    expect(printSizeMm({ widthMm: 600, heightMm: 400, frameDepthMm: 25, backMarginMm: 25 })).toEqual(size(700, 500));
  });

  it.each([
    [null, false],
    [{ factorLength: 1.0, factorWidth: 1.0005 }, false],
    [{ factorLength: 1.0, factorWidth: 1.0006 }, true],
    [stretchy, true],
  ])('anisotropic(%j) is %s', (profile, expected) => {
    expect(isAnisotropic(profile)).toBe(expected);
  });

  it.each([
    [null, { rollWidthMm: 900 }, 900],
    [800, { rollWidthMm: 900 }, 800],
    [null, { rollWidthMm: 0 }, null],
    [null, { rollWidthMm: null }, null],
    [null, null, null],
  ])('roll width in use with override %s and profile %j is %s', (override, profile, expected) => {
    expect(rollWidthInUse(override, profile)).toBe(expected);
  });
});

describe('recommendOrientation', () => {
  it('without a roll width takes the smaller feed', () => {
    const r = recommendOrientation(400, 300, stretchy, null);
    expect(r.feedLengthLengthwiseMm).toBeCloseTo(306);
    expect(r.feedLengthCrosswiseMm).toBeCloseTo(408);
    expect(r.acrossRollLengthwiseMm).toBeCloseTo(400);
    expect(r.acrossRollCrosswiseMm).toBeCloseTo(300);
    expect(r).toMatchObject({ recommended: 'lengthwise', reason: 'noConstraint', lengthwiseFits: true, crosswiseFits: true });
    expect(recommendOrientation(300, 400, stretchy, null)).toMatchObject({ recommended: 'crosswise', reason: 'noConstraint' });
  });

  it('a square print with an isotropic profile has no preference', () => {
    expect(recommendOrientation(500, 500, { factorLength: 1, factorWidth: 1 }, null)).toMatchObject({
      recommended: 'none',
      reason: 'isotropic',
    });
  });

  it.each([
    // roll, recommended, reason, lengthwise fits, crosswise fits
    [350, 'crosswise', 'onlyOneFits', false, true],
    [450, 'lengthwise', 'smallerFeed', true, true],
    [250, 'none', 'neitherFits', false, false],
    [400, 'lengthwise', 'smallerFeed', true, true], // exactly the roll width still fits
  ])('400 x 300 on a roll of %s mm: %s (%s)', (roll, recommended, reason, lf, cf) => {
    expect(recommendOrientation(400, 300, stretchy, roll)).toMatchObject({
      recommended,
      reason,
      lengthwiseFits: lf,
      crosswiseFits: cf,
    });
  });

  it('a tie in feed goes lengthwise', () => {
    expect(recommendOrientation(500, 500, stretchy, 600)).toMatchObject({ recommended: 'lengthwise', reason: 'smallerFeed' });
  });
});

describe('packStrips', () => {
  it('places widest first, first fit, and leaves out what cannot fit', () => {
    const sizes = [size(300, 100), size(600, 200), size(1200, 100), size(400, 300), size(300, 50)];
    const strips = packStrips(sizes, sizes.map(() => 'lengthwise'), { factorLength: 1, factorWidth: 1 }, 1000);
    expect(strips).toEqual([
      { imageIndices: [1, 3], acrossUsedMm: 1000, feedLengthMm: 300 },
      { imageIndices: [0, 4], acrossUsedMm: 600, feedLengthMm: 100 },
    ]);
  });

  it('equal widths keep the image order; no roll width means one strip', () => {
    const sizes = [size(300, 100), size(300, 200), size(300, 150)];
    const strips = packStrips(sizes, ['lengthwise', 'lengthwise', 'lengthwise'], stretchy, null);
    expect(strips).toHaveLength(1);
    expect(strips[0].imageIndices).toEqual([0, 1, 2]);
    expect(strips[0].feedLengthMm).toBeCloseTo(204);
  });

  it('crosswise turns the print: its height goes across and its width along the feed', () => {
    const [strip] = packStrips([size(600, 400)], ['crosswise'], stretchy, 1000);
    expect(strip.acrossUsedMm).toBeCloseTo(400);
    expect(strip.feedLengthMm).toBeCloseTo(612);
  });
});

describe('planBatchOrientations', () => {
  it('an empty batch has an empty plan', () => {
    expect(planBatchOrientations([], stretchy, 1000)).toEqual({
      orientations: [],
      totalFeedMm: 0,
      strips: [],
      perImage: [],
      nestingBenefit: false,
      overflowingIndices: [],
    });
  });

  it('a saved default gives every image that orientation', () => {
    const plan = planBatchOrientations([size(600, 400), size(300, 500)], { ...stretchy, defaultOrientation: 'crosswise' }, 1000);
    expect(plan.orientations).toEqual(['crosswise', 'crosswise']);
    expect(plan.perImage.map((p) => [p.recommended, p.reason])).toEqual([
      ['crosswise', 'batchUserDefault'],
      ['crosswise', 'batchUserDefault'],
    ]);
    expect(plan.nestingBenefit).toBe(false);
  });

  it('isotropic profiles and single images take each recommendation', () => {
    const iso = planBatchOrientations([size(600, 400), size(500, 500)], { factorLength: 1, factorWidth: 1 }, null);
    expect(iso.orientations).toEqual(['lengthwise', 'lengthwise']);
    const one = planBatchOrientations([size(300, 400)], stretchy, null);
    expect(one.orientations).toEqual(['crosswise']);
    expect(one.nestingBenefit).toBe(false);
  });

  it('nests two prints side by side when turning one saves roll', () => {
    // Lengthwise each needs 600 across: two strips of 408 feed. One turned fits beside the other.
    const plan = planBatchOrientations([size(600, 400), size(600, 400)], stretchy, 1000);
    expect(plan.orientations).toEqual(['crosswise', 'lengthwise']); // the first of the tied masks
    expect(plan.totalFeedMm).toBeCloseTo(612);
    expect(plan.strips).toEqual([{ imageIndices: [1, 0], acrossUsedMm: 1000, feedLengthMm: expect.closeTo(612) }]);
    expect(plan.nestingBenefit).toBe(true);
    expect(plan.perImage.map((p) => [p.recommended, p.reason])).toEqual([
      ['crosswise', 'batchNested'],
      ['lengthwise', 'smallerFeed'],
    ]);
  });

  it('keeps prints that fit only one way fixed and lists those that fit neither way', () => {
    // 900 x 300 fits a 500 roll only crosswise; 600 x 600 fits in neither orientation.
    const plan = planBatchOrientations([size(900, 300), size(600, 600), size(400, 200)], stretchy, 500);
    expect(plan.orientations[0]).toBe('crosswise');
    expect(plan.perImage[0].reason).toBe('onlyOneFits');
    expect(plan.overflowingIndices).toEqual([1]);
    expect(plan.strips.flatMap((s) => s.imageIndices)).not.toContain(1);
  });

  // Five prints where flipping one at a time never helps, though turning three together does;
  // prints far wider than the roll pad the batch without taking part in the packing.
  const trap = [size(400, 300), size(800, 300), size(800, 600), size(200, 500), size(600, 400)];
  const padded = (n: number) => [...trap, ...Array.from({ length: n - trap.length }, () => size(1500, 1500))];

  it('up to twelve images tries every assignment and finds the best nesting', () => {
    const plan = planBatchOrientations(padded(12), stretchy, 1000);
    expect(plan.totalFeedMm).toBeCloseTo(1428);
    expect(plan.orientations.slice(0, 5)).toEqual(['crosswise', 'crosswise', 'lengthwise', 'lengthwise', 'crosswise']);
    expect(plan.overflowingIndices).toEqual([5, 6, 7, 8, 9, 10, 11]);
    expect(plan.nestingBenefit).toBe(true);
  });

  it('thirteen images and more use the local search, which stops at the first local best', () => {
    const plan = planBatchOrientations(padded(13), stretchy, 1000);
    expect(plan.totalFeedMm).toBeCloseTo(1530);
    expect(plan.orientations).toEqual(Array(13).fill('lengthwise'));
    // Its one kept flip: the tall print, recommended crosswise on its own, goes lengthwise.
    expect(plan.perImage[3]).toMatchObject({ recommended: 'lengthwise', reason: 'batchNested' });
    expect(plan.nestingBenefit).toBe(true);
  });

  it('the local search keeps single flips that help', () => {
    // Thirteen 600 x 400 prints on a 1000 roll: each turned print can share a strip.
    const sizes = Array.from({ length: 13 }, () => size(600, 400));
    const plan = planBatchOrientations(sizes, stretchy, 1000);
    const allLengthwise = 13 * 408;
    expect(plan.totalFeedMm).toBeLessThan(allLengthwise);
    expect(plan.orientations).toContain('crosswise');
    expect(plan.nestingBenefit).toBe(true);
    // The first pass turns the first image, which then shares a strip with a lengthwise one.
    expect(plan.orientations[0]).toBe('crosswise');
  });
});

describe('planForChosenOrientations', () => {
  it('packs the chosen orientations and marks every choice as the shown recommendation', () => {
    const chosen: (PrintOrientation | null)[] = ['lengthwise', null, 'crosswise'];
    const plan = planForChosenOrientations([size(600, 400), size(300, 500), size(1200, 1200)], chosen, stretchy, 1000);
    expect(plan.orientations).toEqual(['lengthwise', 'crosswise', 'crosswise']);
    expect(plan.perImage.map((p) => [p.recommended, p.reason])).toEqual([
      ['lengthwise', 'batchNested'],
      ['crosswise', 'batchNested'],
      ['crosswise', 'neitherFits'],
    ]);
    expect(plan.overflowingIndices).toEqual([2]);
    expect(plan.nestingBenefit).toBe(false);
    expect(plan.strips.flatMap((s) => s.imageIndices).sort()).toEqual([0, 1]);
  });
});
