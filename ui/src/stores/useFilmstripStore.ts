import { create } from 'zustand';

// Placeholder: the image workflow replaces this file with the full store.
export interface FilmstripState {
  selectedIds: Set<string>;
  activeImageId: string | null;
  addImages: (paths: string[]) => Promise<void>;
  removeImage: (id: string) => void;
  clearSelection: () => void;
  clearAll: () => void;
}

export const useFilmstripStore = create<FilmstripState>()(() => ({
  selectedIds: new Set<string>(),
  activeImageId: null,
  addImages: async () => {},
  removeImage: () => {},
  clearSelection: () => {},
  clearAll: () => {},
}));
