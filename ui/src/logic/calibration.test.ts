import { beforeEach, describe, expect, it } from 'vitest';
import type { CalibrationProfile } from '../types/records';
import {
  WIZARD_STORAGE_KEY,
  adaptWizardState,
  blurFactor,
  chooseWizardSize,
  convertTypedLength,
  defaultWizardState,
  editFactor,
  editMeasured,
  editRollWidth,
  editedProfile,
  editorFactor,
  editorFormFor,
  editorFormInUnits,
  factorFieldText,
  factorFromMeasured,
  formatDisplayLength,
  formatDisplayLength2,
  formatFactor,
  formatPercent,
  formatRollWidth,
  isRollWidthInvalid,
  loadWizardProgress,
  parseDecimal,
  parseRollWidthMm,
  storeWizardProgress,
  wizardProfile,
  wizardSizeIndex,
  wizardTestSize,
} from './calibration';

function profile(over: Partial<CalibrationProfile> = {}): CalibrationProfile {
  return {
    id: 'cal-1',
    name: 'Baumwolle',
    factorLength: 500 / 495,
    factorWidth: 500 / 490,
    testWidthMm: 500,
    testLengthMm: 500,
    defaultOrientation: null,
    rollWidthMm: 1118,
    notes: 'matt',
    createdAt: '2026-12-01',
    ...over,
  };
}

describe('typed numbers', () => {
  it.each([
    ['505', 505],
    ['505,5', 505.5],
    ['505.5', 505.5],
    [' 19,8 ', 19.8],
    [',5', 0.5],
    ['0', 0],
    ['-2', -2],
  ])('reads %j as %d', (text, value) => {
    expect(parseDecimal(text)).toEqual({ kind: 'number', value });
  });

  it.each(['abc', '1.118,5', '5,5,5', '12mm', '1e3', '.', 'Infinity'])('refuses %j', (text) => {
    expect(parseDecimal(text)).toEqual({ kind: 'invalid' });
  });

  it('tells an empty field from an unreadable one', () => {
    expect(parseDecimal('  ')).toEqual({ kind: 'empty' });
  });
});

describe('lengths in the display unit', () => {
  it('shows inches rounded to two decimals, millimetres as they are', () => {
    expect(formatDisplayLength(305, 'imperial')).toBe('12.01');
    expect(formatDisplayLength(508, 'imperial')).toBe('20');
    expect(formatDisplayLength(500, 'imperial')).toBe('19.69');
    expect(formatDisplayLength(305, 'metric')).toBe('305');
    expect(formatDisplayLength2(500 / 1.02, 'metric')).toBe('490.20');
    expect(formatDisplayLength2(502.92, 'imperial')).toBe('19.80');
  });

  it('carries typed lengths between units without moving the millimetres', () => {
    for (const mm of ['495', '490,5', '502.92', '1118']) {
      const inches = convertTypedLength(mm, 'metric', 'imperial');
      const back = convertTypedLength(inches, 'imperial', 'metric');
      expect(Number(back)).toBeCloseTo(Number(mm.replace(',', '.')), 2);
    }
    expect(convertTypedLength('19,8', 'imperial', 'metric')).toBe('502.92');
    expect(convertTypedLength('abc', 'imperial', 'metric')).toBe('abc');
    expect(convertTypedLength('', 'metric', 'imperial')).toBe('');
  });
});

describe('factors and percent hints', () => {
  it('divides the target by the measured value in mm', () => {
    expect(formatFactor(factorFromMeasured(500, '505', 'metric'))).toBe('0.9901');
    expect(factorFromMeasured(500, '505', 'metric')).toBe(500 / 505);
    expect(formatFactor(factorFromMeasured(500, '495', 'metric'))).toBe('1.0101');
    expect(factorFromMeasured(508, '19.8', 'imperial')).toBeCloseTo(508 / 502.92, 12);
    expect(factorFromMeasured(500, '505,5', 'metric')).toBe(500 / 505.5);
  });

  it.each(['0', '', 'abc', '-3'])('gives 1 for a measured value of %j', (text) => {
    expect(factorFromMeasured(500, text, 'metric')).toBe(1);
  });

  it('writes the change with its own sign', () => {
    expect(formatPercent(500 / 495)).toBe('+1.01');
    expect(formatPercent(500 / 505)).toBe('-0.99');
    expect(formatPercent(500 / 490)).toBe('+2.04');
    expect(formatPercent(1.02)).toBe('+2.00');
    expect(formatPercent(1)).toBe('0.00');
    expect(formatPercent(0.99999)).toBe('0.00');
  });
});

describe('roll width', () => {
  it.each([
    ['44', 'imperial', 1118],
    ['44,5', 'imperial', 1130],
    ['1118', 'metric', 1118],
    ['199', 'metric', null],
    ['2600', 'metric', null],
    ['', 'metric', null],
    ['abc', 'metric', null],
    ['7.8', 'imperial', null],
  ] as const)('%j in %s is stored as %j', (text, units, mm) => {
    expect(parseRollWidthMm(text, units)).toBe(mm);
  });

  it('warns for values outside the bounds, never for an empty field', () => {
    expect(isRollWidthInvalid('', 'metric')).toBe(false);
    expect(isRollWidthInvalid('199', 'metric')).toBe(true);
    expect(isRollWidthInvalid('abc', 'metric')).toBe(true);
    expect(isRollWidthInvalid('98', 'imperial')).toBe(false);
    expect(isRollWidthInvalid('98.5', 'imperial')).toBe(true);
  });

  it('shows a stored width in the display unit', () => {
    expect(formatRollWidth(1118, 'imperial')).toBe('44');
    expect(formatRollWidth(1200, 'imperial')).toBe('47.2');
    expect(formatRollWidth(1118, 'metric')).toBe('1118');
    expect(formatRollWidth(null, 'metric')).toBe('');
  });
});

describe('the wizard', () => {
  beforeEach(() => localStorage.clear());

  it('starts on index 1 of the current table and names an unnamed profile in mm', () => {
    expect(wizardTestSize(defaultWizardState, 'metric')).toEqual({ lengthMm: 500, widthMm: 500 });
    expect(wizardTestSize(defaultWizardState, 'imperial')).toEqual({ lengthMm: 508, widthMm: 508 });
    expect(wizardTestSize({ ...defaultWizardState, sizeIdx: 9 }, 'metric')).toEqual({ lengthMm: 500, widthMm: 500 });
    const p = wizardProfile({ ...chooseWizardSize(defaultWizardState, 0, 'imperial'), measuredLength: '12', measuredWidth: '12' }, 'imperial');
    expect(p.name).toBe('305 × 305 mm');
    expect(p.testLengthMm).toBe(305);
  });

  it('builds the profile from the typed values', () => {
    const state = {
      ...adaptWizardState(defaultWizardState, 'metric'),
      measuredLength: '495',
      measuredWidth: '490,0',
      rollWidth: '1118',
      name: '  Leinen ',
      notes: ' glänzend ',
    };
    expect(wizardProfile(state, 'metric')).toEqual({
      id: '',
      name: 'Leinen',
      factorLength: 500 / 495,
      factorWidth: 500 / 490,
      testWidthMm: 500,
      testLengthMm: 500,
      defaultOrientation: null,
      rollWidthMm: 1118,
      notes: 'glänzend',
      createdAt: '',
    });
  });

  it('resumes across a unit switch with the same test size and the same measured millimetres', () => {
    const typed = { ...adaptWizardState(defaultWizardState, 'metric'), step: 3, measuredLength: '495', measuredWidth: '490,5', rollWidth: '1118' };
    storeWizardProgress(typed, 'metric');
    const stored = JSON.parse(localStorage.getItem(WIZARD_STORAGE_KEY)!);
    expect(stored).toMatchObject({ step: 3, testLengthMm: 500, testWidthMm: 500, inputUnits: 'metric' });
    expect(Object.keys(stored).slice(0, 8)).toEqual(['step', 'sizeIdx', 'variant', 'measuredLength', 'measuredWidth', 'rollWidth', 'name', 'notes']);

    const resumed = adaptWizardState(loadWizardProgress()!, 'imperial');
    expect(resumed.step).toBe(3);
    expect(wizardTestSize(resumed, 'imperial')).toEqual({ lengthMm: 500, widthMm: 500 });
    expect(wizardSizeIndex(resumed, 'imperial')).toBe(-1);
    const inImperial = wizardProfile(resumed, 'imperial');
    const inMetric = wizardProfile(typed, 'metric');
    expect(inImperial.factorLength).toBeCloseTo(inMetric.factorLength, 5);
    expect(inImperial.factorWidth).toBeCloseTo(inMetric.factorWidth, 5);
    expect(inImperial.rollWidthMm).toBe(1118);

    // Paused again in inches and resumed in mm: back on the metric table's entry.
    storeWizardProgress(resumed, 'imperial');
    const again = adaptWizardState(loadWizardProgress()!, 'metric');
    expect(wizardSizeIndex(again, 'metric')).toBe(1);
    expect(Number(again.measuredLength)).toBeCloseTo(495, 3);
  });

  it('reads older progress without sizes as typed in the current unit', () => {
    localStorage.setItem(WIZARD_STORAGE_KEY, JSON.stringify({ step: 4, sizeIdx: 0, measuredLength: '12' }));
    const s = adaptWizardState(loadWizardProgress()!, 'imperial');
    expect(s).toMatchObject({ step: 4, sizeIdx: 0, variant: 'realistic', measuredLength: '12', measuredWidth: '', name: '' });
    expect(wizardTestSize(s, 'imperial')).toEqual({ lengthMm: 305, widthMm: 305 });
  });

  it.each([
    ['no key', null],
    ['not JSON', '{step'],
    ['a step that is not a number', '{"step":"3"}'],
    ['not an object', '[1,2]'],
  ])('treats progress with %s as absent', (_what, raw) => {
    if (raw !== null) localStorage.setItem(WIZARD_STORAGE_KEY, raw);
    expect(loadWizardProgress()).toBeNull();
  });

  it('removes the progress when given null', () => {
    storeWizardProgress(defaultWizardState, 'metric');
    expect(loadWizardProgress()).not.toBeNull();
    storeWizardProgress(null);
    expect(localStorage.getItem(WIZARD_STORAGE_KEY)).toBeNull();
  });
});

describe('the profile editor', () => {
  it('opens with measured values from the stored factors', () => {
    const form = editorFormFor(profile({ factorLength: 500 / 505 }), 'metric');
    expect(form.measuredLength).toBe('505.00');
    expect(form.measuredWidth).toBe('490.00');
    expect(form.rollWidth).toBe('1118');
    expect(editorFormFor(profile(), 'imperial').rollWidth).toBe('44');
  });

  it('keeps the stored factors, roll width and test size when only the name or orientation change', () => {
    const p = profile({ factorLength: 1.0123456789, factorWidth: 0.987654321, rollWidthMm: 1200 });
    for (const units of ['metric', 'imperial'] as const) {
      const form = { ...editorFormFor(p, units), name: 'Neu', defaultOrientation: 'crosswise' as const };
      const saved = editedProfile(form, p)!;
      expect(saved.factorLength).toBe(p.factorLength);
      expect(saved.factorWidth).toBe(p.factorWidth);
      expect(saved.rollWidthMm).toBe(1200);
      expect(saved).toMatchObject({ name: 'Neu', defaultOrientation: 'crosswise', testLengthMm: 500, createdAt: '2026-12-01', id: 'cal-1' });
    }
  });

  it('keeps an untouched roll width across a unit switch while the editor is open', () => {
    const p = profile({ rollWidthMm: 1200 });
    const form = editorFormInUnits(editorFormInUnits(editorFormFor(p, 'metric'), p, 'imperial'), p, 'metric');
    expect(form.rollWidth).toBe('1200');
    expect(editedProfile(editorFormInUnits(editorFormFor(p, 'metric'), p, 'imperial'), p)!.rollWidthMm).toBe(1200);
  });

  it('re-derives a factor from its measured field once that was typed', () => {
    const p = profile();
    const form = editMeasured(editorFormFor(p, 'metric'), 'length', '505,5');
    expect(factorFieldText(form, p, 'length')).toBe('0.9891');
    const saved = editedProfile(form, p)!;
    expect(saved.factorLength).toBe(500 / 505.5);
    expect(saved.factorWidth).toBe(p.factorWidth);
  });

  it('moves the measured value with a typed factor and stores what the two decimals give', () => {
    const p = profile();
    let form = editFactor(editorFormFor(p, 'metric'), p, 'length', '1.02');
    expect(form.measuredLength).toBe('490.20');
    expect(factorFieldText(form, p, 'length')).toBe('1.02');
    form = blurFactor(form, p, 'length');
    expect(factorFieldText(form, p, 'length')).toBe('1.0200');
    expect(editedProfile(form, p)!.factorLength).toBe(500 / 490.2);
  });

  it('edits a profile without test size through its factors directly', () => {
    const p = profile({ testLengthMm: 0, testWidthMm: 0, factorLength: 1.0345, factorWidth: 1.01 });
    const opened = editorFormFor(p, 'metric');
    expect(opened.measuredLength).toBe('');
    expect(factorFieldText(opened, p, 'length')).toBe('1.0345');
    let form = editFactor(opened, p, 'width', '1,025');
    form = blurFactor(form, p, 'width');
    expect(factorFieldText(form, p, 'width')).toBe('1,025');
    const saved = editedProfile(form, p)!;
    expect(saved.factorWidth).toBe(1.025);
    expect(saved.factorLength).toBe(1.0345);
    expect(saved.testLengthMm).toBe(0);
  });

  it('refuses to save a touched direction that does not read as above 0', () => {
    const p = profile();
    for (const text of ['', 'abc', '0']) {
      expect(editedProfile(editMeasured(editorFormFor(p, 'metric'), 'width', text), p)).toBeNull();
    }
    const old = profile({ testLengthMm: 0 });
    expect(editedProfile(editFactor(editorFormFor(old, 'metric'), old, 'length', 'x'), old)).toBeNull();
    expect(editorFactor(editRollWidth(editorFormFor(p, 'metric'), '44'), p, 'length')).toBe(p.factorLength);
  });

  it('stores a typed roll width through the field rules', () => {
    const p = profile();
    expect(editedProfile(editRollWidth(editorFormFor(p, 'imperial'), '44'), p)!.rollWidthMm).toBe(1118);
    expect(editedProfile(editRollWidth(editorFormFor(p, 'metric'), '199'), p)!.rollWidthMm).toBeNull();
    expect(editedProfile(editRollWidth(editorFormFor(p, 'metric'), ''), p)!.rollWidthMm).toBeNull();
  });
});
