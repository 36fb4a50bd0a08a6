import { create } from 'zustand';
import type { CollageTemplate } from '../types/records';

// Placeholder: the collage work replaces this file with the full store.
export interface CollageState {
  items: unknown[];
  templates: CollageTemplate[];
  gridEnabled: boolean;
  gridSizeMm: number;
  snapToGrid: boolean;
  snapToEdges: boolean;
  applyTemplate: (template: CollageTemplate) => void;
  loadTemplates: () => Promise<void>;
  setCollageViewMode: (mode: 'editor' | 'preview') => void;
  setGridEnabled: (on: boolean) => void;
  setGridSize: (mm: number) => void;
  setSnapToGrid: (on: boolean) => void;
  setSnapToEdges: (on: boolean) => void;
}

export const useCollageStore = create<CollageState>()(() => ({
  items: [],
  templates: [],
  gridEnabled: false,
  gridSizeMm: 10,
  snapToGrid: false,
  snapToEdges: true,
  applyTemplate: () => {},
  loadTemplates: async () => {},
  setCollageViewMode: () => {},
  setGridEnabled: () => {},
  setGridSize: () => {},
  setSnapToGrid: () => {},
  setSnapToEdges: () => {},
}));
