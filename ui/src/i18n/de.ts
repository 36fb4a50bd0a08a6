import { frame } from './de/frame';
import { single } from './de/single';
import { exporting } from './de/exporting';
import { multipanel } from './de/multipanel';
import { collage } from './de/collage';
import { calibration } from './de/calibration';

// The German table is the house language; its shape types the English one.
export const de = { ...frame, ...single, ...exporting, ...multipanel, ...collage, ...calibration };
export type Translations = typeof de;
