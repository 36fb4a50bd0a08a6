// Standard canvas sizes and frame depths, and the pick of a standard size for a new image.

export interface SizeEntry {
  /** The label shown, used as it stands. */
  name: string;
  /** Millimetres. */
  width: number;
  height: number;
  category: string;
}

export interface FrameDepthEntry {
  name: string;
  depth: number;
  maxRecommendedSize: number;
  note: string;
}

export interface CanvasSizes {
  metric: SizeEntry[];
  imperial: SizeEntry[];
  frameDepths: FrameDepthEntry[];
}

const cm = (w: number, h: number, category: string): SizeEntry => ({
  name: `${w} × ${h} cm`,
  width: w * 10,
  height: h * 10,
  category,
});
const inch = (w: number, h: number, wMm: number, hMm: number, category: string): SizeEntry => ({
  name: `${w} × ${h}"`,
  width: wMm,
  height: hMm,
  category,
});

export const canvasSizes: CanvasSizes = {
  metric: [
    cm(20, 20, 'Quadrat'),
    cm(30, 30, 'Quadrat'),
    cm(40, 40, 'Quadrat'),
    cm(50, 50, 'Quadrat'),
    cm(60, 60, 'Quadrat'),
    cm(30, 20, 'Standard'),
    cm(40, 30, 'Standard'),
    cm(45, 30, 'Standard'),
    cm(45, 45, 'Quadrat'),
    cm(50, 40, 'Standard'),
    cm(60, 40, 'Standard'),
    cm(60, 45, 'Standard'),
    cm(70, 50, 'Standard'),
    cm(75, 50, 'Standard'),
    cm(80, 60, 'Groß'),
    cm(90, 60, 'Groß'),
    cm(100, 70, 'Groß'),
    cm(100, 75, 'Groß'),
    cm(120, 80, 'XL'),
    cm(120, 90, 'XL'),
    cm(150, 100, 'XL'),
    cm(180, 120, 'XXL'),
    cm(200, 150, 'XXL'),
    cm(30, 90, 'Panorama'),
    cm(40, 120, 'Panorama'),
    cm(50, 150, 'Panorama'),
    cm(60, 180, 'Panorama'),
  ],
  imperial: [
    inch(8, 8, 203, 203, 'Square'),
    inch(12, 12, 305, 305, 'Square'),
    inch(8, 10, 203, 254, 'Standard'),
    inch(11, 14, 279, 356, 'Standard'),
    inch(16, 20, 406, 508, 'Medium'),
    inch(18, 24, 457, 610, 'Medium'),
    inch(20, 30, 508, 762, 'Large'),
    inch(24, 36, 610, 914, 'Large'),
    inch(30, 40, 762, 1016, 'XL'),
    inch(36, 48, 914, 1219, 'XL'),
    inch(12, 36, 305, 914, 'Panoramic'),
    inch(20, 60, 508, 1524, 'Panoramic'),
  ],
  frameDepths: [
    { name: 'Study (18mm)', depth: 18, maxRecommendedSize: 800, note: 'Für kleinere Formate bis 80cm' },
    { name: 'Standard (20mm)', depth: 20, maxRecommendedSize: 1200, note: 'Standardstärke bis 120cm' },
    { name: 'Galerie (38mm)', depth: 38, maxRecommendedSize: 1600, note: 'Professioneller Look, bis 160cm' },
    { name: 'Galerie (40mm)', depth: 40, maxRecommendedSize: 1600, note: 'Europäischer Standard Galerie' },
    { name: 'XL (60mm)', depth: 60, maxRecommendedSize: 2500, note: 'Für Großformate über 160cm' },
  ],
};

/**
 * The standard size whose aspect is closest to the image's, turned to the image's orientation.
 * With a real resolution (both above 72 dpi) the nearest to the physical size among the
 * near-best aspects wins.
 */
export function pickStandardSize(
  sizes: readonly SizeEntry[],
  imageWidth: number,
  imageHeight: number,
  dpiX?: number | null,
  dpiY?: number | null,
): { w: number; h: number } | null {
  const aspect = imageWidth / imageHeight;
  const portrait = imageHeight > imageWidth;
  const candidates: { w: number; h: number; diff: number }[] = [];
  for (const s of sizes) {
    const lo = Math.min(s.width, s.height);
    const hi = Math.max(s.width, s.height);
    const [w, h] = portrait ? [lo, hi] : [hi, lo];
    candidates.push({ w, h, diff: Math.abs(aspect - w / h) });
    if (s.width === s.height) candidates.push({ w: s.width, h: s.height, diff: Math.abs(aspect - s.width / s.height) });
  }
  if (candidates.length === 0) return null;
  const best = Math.min(...candidates.map((c) => c.diff));

  const hasDpi = !!dpiX && !!dpiY && dpiX > 72 && dpiY > 72;
  if (!hasDpi) {
    const c = candidates.find((x) => x.diff === best)!;
    return { w: c.w, h: c.h };
  }
  const physW = (imageWidth / dpiX!) * 25.4;
  const physH = (imageHeight / dpiY!) * 25.4;
  let pick: { w: number; h: number } | null = null;
  let pickDist = Infinity;
  for (const c of candidates) {
    if (c.diff > best + 0.01) continue;
    const dist = Math.abs(c.w - physW) + Math.abs(c.h - physH);
    if (dist < pickDist) {
      pick = { w: c.w, h: c.h };
      pickDist = dist;
    }
  }
  return pick;
}

/** "600x400" for the first entry matching in either orientation, or null (a custom size). */
export function findStandardSizeKey(sizes: readonly SizeEntry[], widthMm: number, heightMm: number): string | null {
  const hit = sizes.find(
    (s) => (s.width === widthMm && s.height === heightMm) || (s.width === heightMm && s.height === widthMm),
  );
  return hit ? `${hit.width}x${hit.height}` : null;
}
