// The rating shown beside every resolution figure. Its labels are fixed German texts by design.

export interface QualityRating {
  color: string;
  label: string;
  bg: string;
}

export function qualityRating(dpi: number): QualityRating {
  if (dpi >= 150) return { color: '#5ec26a', label: 'Optimale Qualität', bg: 'rgba(94,194,106,0.08)' };
  if (dpi >= 100) return { color: '#7ab87f', label: 'Ausreichend', bg: 'rgba(122,184,127,0.08)' };
  if (dpi >= 72) return { color: '#e0a842', label: 'Kritisch', bg: 'rgba(224,168,66,0.08)' };
  return { color: '#e55b5b', label: 'Sehr schlecht', bg: 'rgba(229,91,91,0.08)' };
}

/** The same rating under the name the other areas use for it. */
export const resolutionRating = qualityRating;
