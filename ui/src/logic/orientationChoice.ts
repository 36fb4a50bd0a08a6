// The decisions before an export: which orientation without asking, when the dialog opens, which
// prints are wider than the roll, and how lengths are shown. Pure.
import type { CanvasConfig, PrintOrientation } from '../types/records';
import {
  footprint,
  isAnisotropic,
  planBatchOrientations,
  printSizeMm,
  recommendOrientation,
  type OrientationProfile,
  type OrientationRecommendation,
  type PrintSize,
  type RollPlan,
} from './orientation';

export type SingleDecision =
  | { kind: 'decided'; orientation: PrintOrientation }
  | {
      kind: 'dialog';
      printSize: PrintSize;
      recommendation: OrientationRecommendation;
      initialOrientations: PrintOrientation[];
    };

/**
 * One export: no dialog for a missing or isotropic profile or a saved default; a saved default
 * with which neither orientation fits the roll opens the dialog, so the over-wide print is seen.
 */
export function decideSingleOrientation(
  profile: OrientationProfile | null | undefined,
  config: CanvasConfig,
  rollWidthMm: number | null,
  forceDialog: boolean,
): SingleDecision {
  if (!profile || !isAnisotropic(profile)) return { kind: 'decided', orientation: 'lengthwise' };
  const printSize = printSizeMm(config);
  const recommendation = recommendOrientation(printSize.widthMm, printSize.heightMm, profile, rollWidthMm);
  if (!forceDialog && profile.defaultOrientation && recommendation.reason !== 'neitherFits') {
    const orientation =
      recommendation.reason === 'onlyOneFits' && recommendation.recommended !== 'none'
        ? recommendation.recommended
        : profile.defaultOrientation;
    return { kind: 'decided', orientation };
  }
  const first = recommendation.recommended === 'none' ? 'lengthwise' : recommendation.recommended;
  return { kind: 'dialog', printSize, recommendation, initialOrientations: [first] };
}

export type BatchDecision =
  | { kind: 'decided'; orientations: PrintOrientation[] }
  | { kind: 'dialog'; plan: RollPlan };

/** A batch: the same rules per image; the dialog opens with the roll plan's orientations. */
export function decideBatchOrientations(
  profile: OrientationProfile | null | undefined,
  sizes: PrintSize[],
  rollWidthMm: number | null,
): BatchDecision {
  if (!profile || !isAnisotropic(profile)) return { kind: 'decided', orientations: sizes.map(() => 'lengthwise') };
  const userDefault = profile.defaultOrientation;
  if (userDefault) {
    const recs = sizes.map((s) =>
      rollWidthMm !== null ? recommendOrientation(s.widthMm, s.heightMm, profile, rollWidthMm) : null,
    );
    if (!recs.some((r) => r?.reason === 'neitherFits')) {
      return {
        kind: 'decided',
        orientations: recs.map((r) =>
          r && r.reason === 'onlyOneFits' && r.recommended !== 'none' ? r.recommended : userDefault,
        ),
      };
    }
  }
  return { kind: 'dialog', plan: planBatchOrientations(sizes, profile, rollWidthMm) };
}

/** Indices of the prints whose across-roll size in their orientation exceeds the roll. */
export function overWideIndices(
  sizes: PrintSize[],
  orientations: PrintOrientation[],
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null,
): number[] {
  if (rollWidthMm === null || rollWidthMm <= 0) return [];
  return sizes.flatMap((s, i) => (footprint(s, orientations[i] ?? 'lengthwise', profile).across > rollWidthMm ? [i] : []));
}

export type RollWarning =
  | { kind: 'single'; widthMm: number; heightMm: number; rollMm: number }
  | { kind: 'batch'; count: number; rollMm: number };

/** The panel's note for an isotropic profile: prints that are too wide whichever way they lie. */
export function rollWidthWarning(
  profile: OrientationProfile | null | undefined,
  rollWidthMm: number | null,
  canvasConfig: CanvasConfig,
  imageConfigs: (CanvasConfig | null | undefined)[],
): RollWarning | null {
  if (!profile || isAnisotropic(profile) || rollWidthMm === null || rollWidthMm <= 0) return null;
  const tooWide = (c: CanvasConfig) => {
    const s = printSizeMm(c);
    return Math.min(s.widthMm, s.heightMm) * profile.factorWidth > rollWidthMm;
  };
  if (imageConfigs.length > 1) {
    const count = imageConfigs.filter((c) => c && tooWide(c)).length;
    return count > 0 ? { kind: 'batch', count, rollMm: rollWidthMm } : null;
  }
  if (!tooWide(canvasConfig)) return null;
  const s = printSizeMm(canvasConfig);
  return { kind: 'single', widthMm: s.widthMm, heightMm: s.heightMm, rollMm: rollWidthMm };
}

export type Units = 'metric' | 'imperial';

export function displayUnitLabel(units: string): 'in' | 'cm' {
  return units === 'imperial' ? 'in' : 'cm';
}

/** A length in the panel's display units with one decimal: inches (to 1/100 first) or centimetres. */
export function displayLength(mm: number, units: string): string {
  const v = units === 'imperial' ? Math.round((mm / 25.4) * 100) / 100 : mm / 10;
  return v.toFixed(1);
}

/** A calibration factor as the percentage it stretches by, two decimals. */
export function factorPercent(factor: number): string {
  return ((factor - 1) * 100).toFixed(2);
}

/** Roll width typed into the dialog's editor: a whole number 200…2500, empty to clear, else no change. */
export function parseRollWidthInput(text: string): { kind: 'set'; mm: number } | { kind: 'clear' } | { kind: 'ignore' } {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'clear' };
  const n = parseInt(trimmed, 10);
  if (!Number.isFinite(n) || n < 200 || n > 2500) return { kind: 'ignore' };
  return { kind: 'set', mm: n };
}
