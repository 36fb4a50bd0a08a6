import type { CanvasSlice } from './types';

// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface PreviewSlice {}

export const createPreviewSlice: CanvasSlice<PreviewSlice> = () => ({});
