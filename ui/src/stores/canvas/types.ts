import type { StateCreator } from 'zustand';
import type { CoreSlice } from './coreSlice';
import type { PreviewSlice } from './previewSlice';
import type { PresetSlice } from './presetSlice';
import type { MultiPanelSlice } from './multiPanelSlice';

// The canvas store is one store made of slices, each in its own file; every slice sees the whole state.
export type CanvasState = CoreSlice & PreviewSlice & PresetSlice & MultiPanelSlice;
export type CanvasSlice<T> = StateCreator<CanvasState, [], [], T>;
