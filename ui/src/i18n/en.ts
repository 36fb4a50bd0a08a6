import type { Shape } from './shape';
import type { Translations } from './de';
import { frame } from './en/frame';
import { single } from './en/single';
import { exporting } from './en/exporting';
import { multipanel } from './en/multipanel';
import { collage } from './en/collage';
import { calibration } from './en/calibration';

export const en: Shape<Translations> = { ...frame, ...single, ...exporting, ...multipanel, ...collage, ...calibration };
