import { create } from 'zustand';
import type { CanvasState } from './canvas/types';
import { createCoreSlice } from './canvas/coreSlice';
import { createPreviewSlice } from './canvas/previewSlice';
import { createPresetSlice } from './canvas/presetSlice';
import { createMultiPanelSlice } from './canvas/multiPanelSlice';

export type { CanvasState } from './canvas/types';

export const useCanvasStore = create<CanvasState>()((...a) => ({
  ...createCoreSlice(...a),
  ...createPreviewSlice(...a),
  ...createPresetSlice(...a),
  ...createMultiPanelSlice(...a),
}));
