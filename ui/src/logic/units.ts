// Millimetres as the user reads them: unchanged in metric, inches with two decimals in imperial.

export type Units = 'metric' | 'imperial';

const MM_PER_INCH = 25.4;

export function toDisplayUnits(mm: number, units: Units | string): number {
  if (units !== 'imperial') return mm;
  return Math.round((mm / MM_PER_INCH) * 100) / 100;
}

/** Whole millimetres from an imperial entry, so a shown value maps back to the stored one. */
export function fromDisplayUnits(value: number, units: Units | string): number {
  if (units !== 'imperial') return value;
  return Math.round(value * MM_PER_INCH);
}

export function unitLabel(units: Units | string): 'in' | 'mm' {
  return units === 'imperial' ? 'in' : 'mm';
}
