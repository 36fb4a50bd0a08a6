import { describe, expect, it } from 'vitest';
import { qualityRating } from './rating';

describe('qualityRating', () => {
  it.each([
    [300, 'Optimale Qualität', '#5ec26a'],
    [150, 'Optimale Qualität', '#5ec26a'],
    [149.9, 'Ausreichend', '#7ab87f'],
    [100, 'Ausreichend', '#7ab87f'],
    [72, 'Kritisch', '#e0a842'],
    [71, 'Sehr schlecht', '#e55b5b'],
    [0, 'Sehr schlecht', '#e55b5b'],
  ])('%f dpi is %s', (dpi, label, color) => {
    expect(qualityRating(dpi)).toMatchObject({ label, color });
  });
});
