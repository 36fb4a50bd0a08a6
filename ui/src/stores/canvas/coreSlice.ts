import type { CanvasSlice } from './types';

// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface CoreSlice {}

export const createCoreSlice: CanvasSlice<CoreSlice> = () => ({});
