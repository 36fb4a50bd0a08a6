// Material calibration: test sizes, factors, length units, the wizard's stored progress and the
// editor's rules. Profiles and commands always hold millimetres; only the page shows inches.
import type { CalibrationProfile, PrintOrientation } from '../types/records';

export type Units = 'metric' | 'imperial';

export const MM_PER_INCH = 25.4;
export const ROLL_WIDTH_MIN_MM = 200;
export const ROLL_WIDTH_MAX_MM = 2500;

export type TestSizeLabel =
  | 'size30x30cm' | 'size50x50cm' | 'size80x80cm' | 'size80x40cm'
  | 'size12x12in' | 'size20x20in' | 'size30x30in' | 'size30x15in';

export interface TestSize {
  lengthMm: number;
  widthMm: number;
  labelKey: TestSizeLabel;
}

export const metricTestSizes: readonly TestSize[] = [
  { lengthMm: 300, widthMm: 300, labelKey: 'size30x30cm' },
  { lengthMm: 500, widthMm: 500, labelKey: 'size50x50cm' },
  { lengthMm: 800, widthMm: 800, labelKey: 'size80x80cm' },
  { lengthMm: 800, widthMm: 400, labelKey: 'size80x40cm' },
];

export const imperialTestSizes: readonly TestSize[] = [
  { lengthMm: 305, widthMm: 305, labelKey: 'size12x12in' },
  { lengthMm: 508, widthMm: 508, labelKey: 'size20x20in' },
  { lengthMm: 762, widthMm: 762, labelKey: 'size30x30in' },
  { lengthMm: 762, widthMm: 381, labelKey: 'size30x15in' },
];

export function testSizesFor(units: Units): readonly TestSize[] {
  return units === 'imperial' ? imperialTestSizes : metricTestSizes;
}

export function normalizeUnits(value: unknown): Units {
  return value === 'imperial' ? 'imperial' : 'metric';
}

export function unitLabel(units: Units): string {
  return units === 'imperial' ? 'in' : 'mm';
}

// ---------------------------------------------------------------------------------------------
// Numbers as typed

export type ParsedNumber = { kind: 'empty' } | { kind: 'invalid' } | { kind: 'number'; value: number };

const decimalPattern = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)$/;

/** Reads a typed decimal number; a German decimal comma counts like a point. */
export function parseDecimal(text: string): ParsedNumber {
  const t = text.trim();
  if (t === '') return { kind: 'empty' };
  if (!decimalPattern.test(t)) return { kind: 'invalid' };
  const value = Number(t.replace(',', '.'));
  return Number.isFinite(value) ? { kind: 'number', value } : { kind: 'invalid' };
}

/** The typed number, or NaN when the text is empty or unreadable. */
export function decimalValue(text: string): number {
  const p = parseDecimal(text);
  return p.kind === 'number' ? p.value : NaN;
}

/** Whether a field's text deserves an error beside it: it holds something that is not a number. */
export function isUnreadable(text: string): boolean {
  return parseDecimal(text).kind === 'invalid';
}

// ---------------------------------------------------------------------------------------------
// Lengths in the display unit

function roundHalfUp(value: number, decimals: number): number {
  const f = 10 ** decimals;
  // The small nudge keeps binary leftovers (1.005 → 1.00499…) from rounding down.
  return Math.sign(value) * (Math.round(Math.abs(value) * f + 1e-9) / f);
}

/** A length in mm as the page shows it: inches rounded to two decimals, millimetres as they are. */
export function mmToDisplay(mm: number, units: Units): number {
  return units === 'imperial' ? roundHalfUp(mm / MM_PER_INCH, 2) : mm;
}

/** A length typed in the display unit, in mm. */
export function displayToMm(value: number, units: Units): number {
  return units === 'imperial' ? value * MM_PER_INCH : value;
}

/** A shown length as text: 305 mm → "12.01" in inches, "305" in millimetres. */
export function formatDisplayLength(mm: number, units: Units): string {
  return String(mmToDisplay(mm, units));
}

/** A length in the display unit with exactly two decimals (the editor's measured values). */
export function formatDisplayLength2(mm: number, units: Units): string {
  const v = units === 'imperial' ? mm / MM_PER_INCH : mm;
  return roundHalfUp(v, 2).toFixed(2);
}

function trimZeros(text: string): string {
  return text.includes('.') ? text.replace(/\.?0+$/, '') : text;
}

/**
 * A typed length carried over from one unit to the other. Enough decimals are kept that a
 * round trip gives back the millimetres typed (to well under a thousandth of a millimetre).
 * Text that is no number stays as it was.
 */
export function convertTypedLength(text: string, from: Units, to: Units): string {
  if (from === to) return text;
  const v = decimalValue(text);
  if (!Number.isFinite(v)) return text;
  const converted = to === 'imperial' ? v / MM_PER_INCH : v * MM_PER_INCH;
  return trimZeros(converted.toFixed(4));
}

// ---------------------------------------------------------------------------------------------
// Factors and the percent hint

/** Target ÷ measured (both mm); 1 when the typed measured value is no number above 0. */
export function factorFromMeasured(targetMm: number, measuredText: string, units: Units): number {
  const v = decimalValue(measuredText);
  if (!(v > 0)) return 1;
  return targetMm / displayToMm(v, units);
}

/** A factor with four decimals, as the factor fields show it. */
export function formatFactor(factor: number): string {
  return factor.toFixed(4);
}

/** The change a factor makes, in percent with two decimals and the value's own sign: "+1.01", "-0.99". */
export function formatPercent(factor: number): string {
  const r = roundHalfUp((factor - 1) * 100, 2);
  if (r === 0) return '0.00';
  return (r > 0 ? '+' : '') + r.toFixed(2);
}

export function percentHintValues(factorLength: number, factorWidth: number): { length: string; width: string } {
  return { length: formatPercent(factorLength), width: formatPercent(factorWidth) };
}

// ---------------------------------------------------------------------------------------------
// Roll width

function rollWidthValueMm(text: string, units: Units): number | null {
  const v = decimalValue(text);
  if (!(v > 0)) return null;
  return displayToMm(v, units);
}

/** Whole millimetres, or null for an empty, unreadable or out-of-bounds roll width. */
export function parseRollWidthMm(text: string, units: Units): number | null {
  const mm = rollWidthValueMm(text, units);
  if (mm === null) return null;
  const rounded = Math.round(mm);
  return rounded < ROLL_WIDTH_MIN_MM || rounded > ROLL_WIDTH_MAX_MM ? null : rounded;
}

export function isRollWidthInvalid(text: string, units: Units): boolean {
  if (text.trim() === '') return false;
  const mm = rollWidthValueMm(text, units);
  if (mm === null) return true;
  return mm < ROLL_WIDTH_MIN_MM || mm > ROLL_WIDTH_MAX_MM;
}

/** A stored roll width as the field shows it: 1118 → "44" in inches (one decimal at most), "1118" in mm. */
export function formatRollWidth(rollWidthMm: number | null | undefined, units: Units): string {
  if (rollWidthMm == null || !(rollWidthMm > 0)) return '';
  if (units === 'imperial') return trimZeros((Math.round((rollWidthMm / MM_PER_INCH) * 10) / 10).toFixed(1));
  return String(Math.round(rollWidthMm));
}

// ---------------------------------------------------------------------------------------------
// The wizard

export interface CalibrationWizardState {
  step: number;
  sizeIdx: number;
  variant: string;
  measuredLength: string;
  measuredWidth: string;
  rollWidth: string;
  name: string;
  notes: string;
  /** The chosen test size in mm; 0 while it follows `sizeIdx` of the current table. */
  testLengthMm: number;
  testWidthMm: number;
  /** The unit in which the lengths above were typed; null while nothing ties them to one. */
  inputUnits: Units | null;
}

export const defaultWizardState: CalibrationWizardState = {
  step: 1,
  sizeIdx: 1,
  variant: 'realistic',
  measuredLength: '',
  measuredWidth: '',
  rollWidth: '',
  name: '',
  notes: '',
  testLengthMm: 0,
  testWidthMm: 0,
  inputUnits: null,
};

export const WIZARD_STORAGE_KEY = 'vrl.calibrationWizard.v2';

/** The test size the wizard works with, in mm. */
export function wizardTestSize(state: CalibrationWizardState, units: Units): { lengthMm: number; widthMm: number } {
  if (state.testLengthMm > 0 && state.testWidthMm > 0) {
    return { lengthMm: state.testLengthMm, widthMm: state.testWidthMm };
  }
  const table = testSizesFor(units);
  const entry = table[state.sizeIdx] ?? table[1];
  return { lengthMm: entry.lengthMm, widthMm: entry.widthMm };
}

/** Which entry of the current table is the chosen size (-1 when a resumed size is in none). */
export function wizardSizeIndex(state: CalibrationWizardState, units: Units): number {
  const { lengthMm, widthMm } = wizardTestSize(state, units);
  return testSizesFor(units).findIndex((s) => s.lengthMm === lengthMm && s.widthMm === widthMm);
}

/** Picks entry `sizeIdx` of the current table, fixing its millimetres. */
export function chooseWizardSize(state: CalibrationWizardState, sizeIdx: number, units: Units): CalibrationWizardState {
  const entry = testSizesFor(units)[sizeIdx] ?? testSizesFor(units)[1];
  return { ...state, sizeIdx, testLengthMm: entry.lengthMm, testWidthMm: entry.widthMm };
}

/**
 * The wizard state brought to the current unit: the test size is fixed in mm (so that a new
 * table does not change it) and the typed lengths are converted from the unit they were typed in.
 */
export function adaptWizardState(state: CalibrationWizardState, units: Units): CalibrationWizardState {
  const from = state.inputUnits ?? units;
  const size = wizardTestSize(state, from);
  const idx = testSizesFor(units).findIndex((s) => s.lengthMm === size.lengthMm && s.widthMm === size.widthMm);
  return {
    ...state,
    sizeIdx: idx >= 0 ? idx : state.sizeIdx,
    testLengthMm: size.lengthMm,
    testWidthMm: size.widthMm,
    measuredLength: convertTypedLength(state.measuredLength, from, units),
    measuredWidth: convertTypedLength(state.measuredWidth, from, units),
    rollWidth: convertTypedLength(state.rollWidth, from, units),
    inputUnits: units,
  };
}

/** The profile that the wizard's step 4 saves. */
export function wizardProfile(state: CalibrationWizardState, units: Units): CalibrationProfile {
  const { lengthMm, widthMm } = wizardTestSize(state, units);
  const name = state.name.trim();
  return {
    id: '',
    name: name !== '' ? name : `${lengthMm} × ${widthMm} mm`,
    factorLength: factorFromMeasured(lengthMm, state.measuredLength, units),
    factorWidth: factorFromMeasured(widthMm, state.measuredWidth, units),
    testWidthMm: widthMm,
    testLengthMm: lengthMm,
    defaultOrientation: null,
    rollWidthMm: parseRollWidthMm(state.rollWidth, units),
    notes: state.notes.trim(),
    createdAt: '',
  };
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

const stringKeys = ['variant', 'measuredLength', 'measuredWidth', 'rollWidth', 'name', 'notes'] as const;

/** The stored progress over the defaults, or null when there is none that can be read. */
export function loadWizardProgress(): CalibrationWizardState | null {
  let raw: string | null;
  try {
    raw = storage()?.getItem(WIZARD_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
  if (raw === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const p = parsed as Record<string, unknown>;
  if (typeof p.step !== 'number' || !Number.isFinite(p.step)) return null;
  const state: CalibrationWizardState = { ...defaultWizardState, step: Math.min(4, Math.max(1, Math.round(p.step))) };
  if (typeof p.sizeIdx === 'number' && Number.isInteger(p.sizeIdx)) state.sizeIdx = p.sizeIdx;
  for (const key of stringKeys) if (typeof p[key] === 'string') state[key] = p[key] as string;
  const whole = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.round(v) : 0);
  state.testLengthMm = whole(p.testLengthMm);
  state.testWidthMm = whole(p.testWidthMm);
  if (state.testLengthMm === 0 || state.testWidthMm === 0) {
    state.testLengthMm = 0;
    state.testWidthMm = 0;
  }
  state.inputUnits = p.inputUnits === 'metric' || p.inputUnits === 'imperial' ? p.inputUnits : null;
  return state;
}

/** Stores the progress with its test size in mm and the unit of its typed lengths; null removes it. */
export function storeWizardProgress(state: CalibrationWizardState | null, units?: Units): void {
  try {
    const s = storage();
    if (!s) return;
    if (state === null) {
      s.removeItem(WIZARD_STORAGE_KEY);
      return;
    }
    const u = units ?? state.inputUnits ?? 'metric';
    const fixed = adaptWizardState(state, u);
    s.setItem(WIZARD_STORAGE_KEY, JSON.stringify(fixed));
  } catch {
    /* local storage refused: the progress lives only in memory */
  }
}

// ---------------------------------------------------------------------------------------------
// The profile editor

export type OrientationChoice = PrintOrientation | null;

export interface EditorForm {
  name: string;
  measuredLength: string;
  measuredWidth: string;
  factorLength: string;
  factorWidth: string;
  rollWidth: string;
  notes: string;
  defaultOrientation: OrientationChoice;
  /** Typed factor texts while the factor field is being edited, else null. */
  overrideLength: string | null;
  overrideWidth: string | null;
  /** Whether a direction's measured or factor field, or the roll width, was changed. */
  touchedLength: boolean;
  touchedWidth: boolean;
  touchedRollWidth: boolean;
  /** The unit in which the lengths of the form are written. */
  units: Units;
}

export type Direction = 'length' | 'width';

function testMm(profile: CalibrationProfile, dir: Direction): number {
  return dir === 'length' ? profile.testLengthMm : profile.testWidthMm;
}

function storedFactor(profile: CalibrationProfile, dir: Direction): number {
  return dir === 'length' ? profile.factorLength : profile.factorWidth;
}

/** Whether the direction can be edited through a measured value (an older profile may carry only factors). */
export function hasTestSize(profile: CalibrationProfile, dir: Direction): boolean {
  return testMm(profile, dir) > 0;
}

function measuredText(profile: CalibrationProfile, dir: Direction, units: Units): string {
  const test = testMm(profile, dir);
  if (!(test > 0)) return '';
  const f = storedFactor(profile, dir);
  return formatDisplayLength2(f > 0 ? test / f : test, units);
}

export function editorFormFor(profile: CalibrationProfile, units: Units): EditorForm {
  return {
    name: profile.name,
    measuredLength: measuredText(profile, 'length', units),
    measuredWidth: measuredText(profile, 'width', units),
    factorLength: formatFactor(profile.factorLength),
    factorWidth: formatFactor(profile.factorWidth),
    rollWidth: formatRollWidth(profile.rollWidthMm, units),
    notes: profile.notes,
    defaultOrientation: profile.defaultOrientation ?? null,
    overrideLength: null,
    overrideWidth: null,
    touchedLength: false,
    touchedWidth: false,
    touchedRollWidth: false,
    units,
  };
}

const key = (dir: Direction) =>
  dir === 'length'
    ? ({ measured: 'measuredLength', factor: 'factorLength', override: 'overrideLength', touched: 'touchedLength' } as const)
    : ({ measured: 'measuredWidth', factor: 'factorWidth', override: 'overrideWidth', touched: 'touchedWidth' } as const);

/** Typing into a measured field: its factor follows it. */
export function editMeasured(form: EditorForm, dir: Direction, text: string): EditorForm {
  const k = key(dir);
  return { ...form, [k.measured]: text, [k.override]: null, [k.touched]: true };
}

/** Typing into a factor field: with a test size the measured value follows the typed factor. */
export function editFactor(form: EditorForm, profile: CalibrationProfile, dir: Direction, text: string): EditorForm {
  const k = key(dir);
  const next: EditorForm = { ...form, [k.factor]: text, [k.override]: text, [k.touched]: true };
  const f = decimalValue(text);
  const test = testMm(profile, dir);
  if (test > 0 && f > 0) next[k.measured] = formatDisplayLength2(test / f, form.units);
  return next;
}

/** Leaving a factor field: it shows the factor that the form now gives. */
export function blurFactor(form: EditorForm, profile: CalibrationProfile, dir: Direction): EditorForm {
  const k = key(dir);
  if (!hasTestSize(profile, dir)) return { ...form, [k.override]: null };
  const f = editorFactor(form, profile, dir);
  return { ...form, [k.override]: null, [k.factor]: Number.isFinite(f) ? formatFactor(f) : form[k.factor] };
}

/**
 * The factor the editor stands for in one direction: the stored one while neither of its fields
 * was touched (no re-derivation from rounded values), else test ÷ measured, or the typed factor
 * itself for a profile without a test size. NaN when the touched field does not read as above 0.
 */
export function editorFactor(form: EditorForm, profile: CalibrationProfile, dir: Direction): number {
  const k = key(dir);
  if (!form[k.touched]) return storedFactor(profile, dir);
  const test = testMm(profile, dir);
  if (test > 0) {
    const v = decimalValue(form[k.measured]);
    return v > 0 ? test / displayToMm(v, form.units) : NaN;
  }
  const f = decimalValue(form[k.factor]);
  return f > 0 ? f : NaN;
}

/** What a factor field shows: the typed text while it is edited, else the editor's factor. */
export function factorFieldText(form: EditorForm, profile: CalibrationProfile, dir: Direction): string {
  const k = key(dir);
  const override = form[k.override];
  if (override !== null) return override;
  if (!hasTestSize(profile, dir)) return form[k.factor];
  const f = editorFactor(form, profile, dir);
  return Number.isFinite(f) ? formatFactor(f) : formatFactor(1);
}

export function editRollWidth(form: EditorForm, text: string): EditorForm {
  return { ...form, rollWidth: text, touchedRollWidth: true };
}

/** The form's lengths rewritten in another unit; untouched values are written anew from the profile. */
export function editorFormInUnits(form: EditorForm, profile: CalibrationProfile, units: Units): EditorForm {
  if (form.units === units) return form;
  const conv = (text: string) => convertTypedLength(text, form.units, units);
  return {
    ...form,
    measuredLength: form.touchedLength ? conv(form.measuredLength) : measuredText(profile, 'length', units),
    measuredWidth: form.touchedWidth ? conv(form.measuredWidth) : measuredText(profile, 'width', units),
    rollWidth: form.touchedRollWidth ? conv(form.rollWidth) : formatRollWidth(profile.rollWidthMm, units),
    units,
  };
}

/** The record the editor saves, or null when a touched direction does not read as a number above 0. */
export function editedProfile(form: EditorForm, profile: CalibrationProfile): CalibrationProfile | null {
  const factorLength = editorFactor(form, profile, 'length');
  const factorWidth = editorFactor(form, profile, 'width');
  if (!Number.isFinite(factorLength) || !Number.isFinite(factorWidth)) return null;
  const name = form.name.trim();
  return {
    ...profile,
    name: name !== '' ? name : profile.name,
    factorLength,
    factorWidth,
    notes: form.notes.trim(),
    defaultOrientation: form.defaultOrientation,
    // An untouched roll width stays as stored: inches shown with one decimal would move it.
    rollWidthMm: form.touchedRollWidth ? parseRollWidthMm(form.rollWidth, form.units) : (profile.rollWidthMm ?? null),
  };
}
