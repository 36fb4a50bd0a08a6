// Pieces of the render and export arguments shared by previews and exports. Pure.
import type { CropRect, MarkerConfig } from '../types/records';
import { isAnisotropic, type OrientationProfile } from './orientation';

/** The native side takes whole source pixels only. */
export function roundCrop(crop: CropRect | null | undefined): CropRect | null {
  if (!crop) return null;
  return {
    x: Math.round(crop.x),
    y: Math.round(crop.y),
    width: Math.round(crop.width),
    height: Math.round(crop.height),
  };
}

/** The stored markers; an unset print-direction flag follows whether the active profile stretches unevenly. */
export function markerConfigForPrint(markers: MarkerConfig, profile: OrientationProfile | null | undefined): MarkerConfig {
  const stored = (markers as Partial<MarkerConfig>).showPrintDirection;
  if (stored === true || stored === false) return markers;
  return { ...markers, showPrintDirection: isAnisotropic(profile) };
}
