import { describe, expect, it } from 'vitest';
import { fromDisplayUnits, toDisplayUnits, unitLabel } from './units';

describe('units', () => {
  it.each([
    [25.4, 1],
    [1000, 39.37],
    [600, 23.62],
    [0, 0],
  ])('%f mm shows as %f in', (mm, inches) => {
    expect(toDisplayUnits(mm, 'imperial')).toBe(inches);
  });

  it.each([
    [1, 25],
    [1.5, 38],
    [39.37, 1000],
  ])('%f in is stored as %i mm', (inches, mm) => {
    expect(fromDisplayUnits(inches, 'imperial')).toBe(mm);
  });

  it('leaves millimetres alone in metric and round-trips the shown inch values', () => {
    expect(toDisplayUnits(123.4, 'metric')).toBe(123.4);
    expect(fromDisplayUnits(123.4, 'metric')).toBe(123.4);
    for (const mm of [200, 300, 450, 1000, 1500]) expect(fromDisplayUnits(toDisplayUnits(mm, 'imperial'), 'imperial')).toBe(mm);
    expect([unitLabel('imperial'), unitLabel('metric')]).toEqual(['in', 'mm']);
  });
});
