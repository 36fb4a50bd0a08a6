import type { CanvasSlice } from './types';

// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface PresetSlice {}

export const createPresetSlice: CanvasSlice<PresetSlice> = () => ({});
