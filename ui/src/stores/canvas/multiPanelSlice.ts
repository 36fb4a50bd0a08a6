import type { CanvasSlice } from './types';

// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface MultiPanelSlice {}

export const createMultiPanelSlice: CanvasSlice<MultiPanelSlice> = () => ({});
