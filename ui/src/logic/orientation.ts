// How prints lie on the material roll: the recommendation for one image, strip packing on the roll
// and the batch plan. Pure; all lengths in millimetres.
import type { CanvasConfig, PrintOrientation } from '../types/records';

export type RecommendedOrientation = PrintOrientation | 'none';
export type RecommendReason =
  | 'isotropic'
  | 'noConstraint'
  | 'neitherFits'
  | 'onlyOneFits'
  | 'smallerFeed'
  | 'batchUserDefault'
  | 'batchNested';

/** The parts of a calibration profile the planning reads. */
export interface OrientationProfile {
  factorLength: number;
  factorWidth: number;
  defaultOrientation?: PrintOrientation | null;
}

export interface PrintSize {
  widthMm: number;
  heightMm: number;
}

export interface OrientationRecommendation {
  feedLengthLengthwiseMm: number;
  feedLengthCrosswiseMm: number;
  acrossRollLengthwiseMm: number;
  acrossRollCrosswiseMm: number;
  recommended: RecommendedOrientation;
  reason: RecommendReason;
  lengthwiseFits: boolean;
  crosswiseFits: boolean;
}

export interface RollStrip {
  imageIndices: number[];
  acrossUsedMm: number;
  feedLengthMm: number;
}

export interface RollPlan {
  orientations: PrintOrientation[];
  totalFeedMm: number;
  strips: RollStrip[];
  perImage: OrientationRecommendation[];
  nestingBenefit: boolean;
  overflowingIndices: number[];
}

export interface Evaluation {
  orientations: PrintOrientation[];
  strips: RollStrip[];
  totalFeedMm: number;
}

const ANISOTROPY_TOLERANCE = 0.0005;
const EPS = 0.000001;
/** Above this many images the batch plan uses the local search instead of trying every assignment. */
export const EXHAUSTIVE_LIMIT = 12;

/** The printed sheet: the face plus wrap edges and back margin on both sides. */
export function printSizeMm(config: Pick<CanvasConfig, 'widthMm' | 'heightMm' | 'frameDepthMm' | 'backMarginMm'>): PrintSize {
  const edge = 2 * (config.frameDepthMm + config.backMarginMm);
  return { widthMm: config.widthMm + edge, heightMm: config.heightMm + edge };
}

export function isAnisotropic(profile: OrientationProfile | null | undefined): boolean {
  return !!profile && Math.abs(profile.factorLength - profile.factorWidth) > ANISOTROPY_TOLERANCE;
}

/** The override when set, else the profile's roll width; only a number above 0 counts. */
export function rollWidthInUse(
  override: number | null | undefined,
  profile: { rollWidthMm?: number | null } | null | undefined,
): number | null {
  const r = override ?? profile?.rollWidthMm ?? null;
  return typeof r === 'number' && Number.isFinite(r) && r > 0 ? r : null;
}

function factors(profile: OrientationProfile | null | undefined): { fl: number; fw: number } {
  return { fl: profile?.factorLength ?? 1, fw: profile?.factorWidth ?? 1 };
}

export function recommendOrientation(
  widthMm: number,
  heightMm: number,
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): OrientationRecommendation {
  const { fl, fw } = factors(profile);
  const base = {
    feedLengthLengthwiseMm: heightMm * fl,
    feedLengthCrosswiseMm: widthMm * fl,
    acrossRollLengthwiseMm: widthMm * fw,
    acrossRollCrosswiseMm: heightMm * fw,
  };
  const smallerFeed: PrintOrientation =
    base.feedLengthLengthwiseMm <= base.feedLengthCrosswiseMm ? 'lengthwise' : 'crosswise';
  const r = rollWidthMm != null && rollWidthMm > 0 ? rollWidthMm : null;
  if (r === null) {
    if (!isAnisotropic(profile) && Math.abs(widthMm - heightMm) <= ANISOTROPY_TOLERANCE) {
      return { ...base, recommended: 'none', reason: 'isotropic', lengthwiseFits: true, crosswiseFits: true };
    }
    return { ...base, recommended: smallerFeed, reason: 'noConstraint', lengthwiseFits: true, crosswiseFits: true };
  }
  const lengthwiseFits = base.acrossRollLengthwiseMm <= r;
  const crosswiseFits = base.acrossRollCrosswiseMm <= r;
  const fits = { lengthwiseFits, crosswiseFits };
  if (!lengthwiseFits && !crosswiseFits) return { ...base, ...fits, recommended: 'none', reason: 'neitherFits' };
  if (lengthwiseFits !== crosswiseFits) {
    return { ...base, ...fits, recommended: lengthwiseFits ? 'lengthwise' : 'crosswise', reason: 'onlyOneFits' };
  }
  return { ...base, ...fits, recommended: smallerFeed, reason: 'smallerFeed' };
}

/** Across-roll and feed size of one print in one orientation, with the profile's factors. */
export function footprint(
  size: PrintSize,
  orientation: PrintOrientation,
  profile: OrientationProfile | null | undefined,
): { across: number; feed: number } {
  const { fl, fw } = factors(profile);
  return orientation === 'crosswise'
    ? { across: size.heightMm * fw, feed: size.widthMm * fl }
    : { across: size.widthMm * fw, feed: size.heightMm * fl };
}

/** First-fit packing into strips across the roll, widest first; prints wider than the roll are left out. */
export function packStrips(
  sizes: PrintSize[],
  orientations: PrintOrientation[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): RollStrip[] {
  const capacity = rollWidthMm != null && rollWidthMm > 0 ? rollWidthMm : Infinity;
  const items = sizes
    .map((s, i) => ({ i, ...footprint(s, orientations[i] ?? 'lengthwise', profile) }))
    .filter((it) => it.across <= capacity);
  // Array.prototype.sort is stable: equal widths keep the image order.
  items.sort((a, b) => b.across - a.across);
  const strips: RollStrip[] = [];
  for (const it of items) {
    const strip = strips.find((s) => s.acrossUsedMm + it.across <= capacity + EPS);
    if (strip) {
      strip.imageIndices.push(it.i);
      strip.acrossUsedMm += it.across;
      strip.feedLengthMm = Math.max(strip.feedLengthMm, it.feed);
    } else {
      strips.push({ imageIndices: [it.i], acrossUsedMm: it.across, feedLengthMm: it.feed });
    }
  }
  return strips;
}

export function evaluateOrientations(
  sizes: PrintSize[],
  orientations: PrintOrientation[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): Evaluation {
  const strips = packStrips(sizes, orientations, profile, rollWidthMm);
  return {
    orientations: [...orientations],
    strips,
    totalFeedMm: strips.reduce((sum, s) => sum + s.feedLengthMm, 0),
  };
}

function beats(candidate: Evaluation, best: Evaluation): boolean {
  if (candidate.totalFeedMm < best.totalFeedMm - EPS) return true;
  return Math.abs(candidate.totalFeedMm - best.totalFeedMm) < EPS && candidate.strips.length < best.strips.length;
}

const asOrientation = (r: RecommendedOrientation): PrintOrientation => (r === 'none' ? 'lengthwise' : r);
const flip = (o: PrintOrientation): PrintOrientation => (o === 'lengthwise' ? 'crosswise' : 'lengthwise');

/** Tries every assignment of the free images; on a tie the earlier mask (all lengthwise first) stays. */
export function exhaustiveSearch(
  sizes: PrintSize[],
  start: PrintOrientation[],
  free: number[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): Evaluation {
  const current = [...start];
  let best: Evaluation | null = null;
  for (let mask = 0; mask < 2 ** free.length; mask++) {
    free.forEach((idx, bit) => {
      current[idx] = mask & (1 << bit) ? 'crosswise' : 'lengthwise';
    });
    const candidate = evaluateOrientations(sizes, current, profile, rollWidthMm);
    if (!best || beats(candidate, best)) best = candidate;
  }
  return best ?? evaluateOrientations(sizes, current, profile, rollWidthMm);
}

/** Flips one free image at a time, keeping flips that help, for at most 2 × n passes. */
export function localSearch(
  sizes: PrintSize[],
  start: PrintOrientation[],
  free: number[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): Evaluation {
  const current = [...start];
  let best = evaluateOrientations(sizes, current, profile, rollWidthMm);
  let improved = true;
  for (let pass = 0; improved && pass < 2 * sizes.length; pass++) {
    improved = false;
    for (const idx of free) {
      current[idx] = flip(current[idx]);
      const candidate = evaluateOrientations(sizes, current, profile, rollWidthMm);
      if (beats(candidate, best)) {
        best = candidate;
        improved = true;
      } else {
        current[idx] = flip(current[idx]);
      }
    }
  }
  return best;
}

function overflowing(perImage: OrientationRecommendation[]): number[] {
  return perImage.flatMap((r, i) => (r.reason === 'neitherFits' ? [i] : []));
}

export function planBatchOrientations(
  sizes: PrintSize[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): RollPlan {
  const perImage = sizes.map((s) => recommendOrientation(s.widthMm, s.heightMm, profile, rollWidthMm));
  const overflowingIndices = overflowing(perImage);
  if (sizes.length === 0) {
    return { orientations: [], totalFeedMm: 0, strips: [], perImage: [], nestingBenefit: false, overflowingIndices };
  }
  const userDefault = profile?.defaultOrientation;
  if (userDefault) {
    const all = sizes.map(() => userDefault);
    return {
      ...evaluateOrientations(sizes, all, profile, rollWidthMm),
      perImage: perImage.map((r) => ({ ...r, recommended: userDefault, reason: 'batchUserDefault' })),
      nestingBenefit: false,
      overflowingIndices,
    };
  }
  const baseChoice = perImage.map((r) => asOrientation(r.recommended));
  if (!isAnisotropic(profile) || sizes.length === 1) {
    return {
      ...evaluateOrientations(sizes, baseChoice, profile, rollWidthMm),
      perImage,
      nestingBenefit: false,
      overflowingIndices,
    };
  }
  const free = perImage.flatMap((r, i) => (r.reason === 'onlyOneFits' ? [] : [i]));
  const search = sizes.length <= EXHAUSTIVE_LIMIT ? exhaustiveSearch : localSearch;
  const best = search(sizes, baseChoice, free, profile, rollWidthMm);
  const differs = best.orientations.map((o, i) => o !== baseChoice[i]);
  return {
    ...best,
    perImage: perImage.map((r, i) =>
      differs[i] ? { ...r, recommended: best.orientations[i], reason: 'batchNested' } : { ...r, recommended: best.orientations[i] },
    ),
    nestingBenefit: differs.some(Boolean),
    overflowingIndices,
  };
}

/** The plan the dialog shows for the orientations the user has chosen so far. */
export function planForChosenOrientations(
  sizes: PrintSize[],
  chosen: (PrintOrientation | null | undefined)[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null | undefined,
): RollPlan {
  const own = sizes.map((s) => recommendOrientation(s.widthMm, s.heightMm, profile, rollWidthMm));
  const orientations = own.map((r, i) => chosen[i] ?? asOrientation(r.recommended));
  const perImage = own.map((r, i): OrientationRecommendation => ({
    ...r,
    recommended: chosen[i] ?? r.recommended,
    reason: r.reason === 'neitherFits' ? 'neitherFits' : 'batchNested',
  }));
  return {
    ...evaluateOrientations(sizes, orientations, profile, rollWidthMm),
    perImage,
    nestingBenefit: false,
    overflowingIndices: overflowing(own),
  };
}
