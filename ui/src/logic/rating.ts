// The rating shown beside every resolution figure. `label` is the German text; the page shows the
// translation of `level` so an English page does not carry German words.

export type RatingLevel = 'optimal' | 'sufficient' | 'critical' | 'veryPoor';

export interface QualityRating {
  color: string;
  label: string;
  bg: string;
  level: RatingLevel;
}

export function qualityRating(dpi: number): QualityRating {
  if (dpi >= 150) return { color: '#5ec26a', label: 'Optimale Qualität', bg: 'rgba(94,194,106,0.08)', level: 'optimal' };
  if (dpi >= 100) return { color: '#7ab87f', label: 'Ausreichend', bg: 'rgba(122,184,127,0.08)', level: 'sufficient' };
  if (dpi >= 72) return { color: '#e0a842', label: 'Kritisch', bg: 'rgba(224,168,66,0.08)', level: 'critical' };
  return { color: '#e55b5b', label: 'Sehr schlecht', bg: 'rgba(229,91,91,0.08)', level: 'veryPoor' };
}

/** The rating's colour for text on the page's own background: the light theme darkens it to stay readable. */
export function ratingTextColor(rating: QualityRating): string {
  return `var(--vrl-rating-${rating.level}, ${rating.color})`;
}

/** The translation key of the rating's label. */
export function ratingLabelKey(rating: QualityRating) {
  return `quality.rating_${rating.level}` as const;
}

/** The same rating under the name the other areas use for it. */
export const resolutionRating = qualityRating;
