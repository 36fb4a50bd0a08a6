import { create } from 'zustand';
import { invoke } from '../bridge';
import type { ImageInfo } from '../types/records';
import { useCanvasStore } from './useCanvasStore';

// The one source image being edited.
export interface ImageState {
  filePath: string | null;
  info: ImageInfo | null;
  thumbnailUrl: string | null;
  sourcePreviewUrl: string | null;
  isLoading: boolean;
  isThumbnailLoading: boolean;
  error: string | null;
  /** True after a load from disk, false after a restore from the strip's cache. */
  isFreshLoad: boolean;
  loadImage: (path: string) => Promise<void>;
  restoreFromCache: (
    path: string,
    info: ImageInfo,
    thumbnailUrl: string | null,
    sourcePreviewUrl: string | null,
  ) => void;
  setSourcePreview: (url: string) => void;
  clearImage: () => void;
}

// A slow load (a HEIC conversion) must not land after the image the user moved on to: every
// load, restore and clear takes a new number, and a reply applies only under the newest one.
let requestSeq = 0;

export const useImageStore = create<ImageState>()((set, get) => ({
  filePath: null,
  info: null,
  thumbnailUrl: null,
  sourcePreviewUrl: null,
  isLoading: false,
  isThumbnailLoading: false,
  error: null,
  isFreshLoad: false,

  loadImage: async (path) => {
    const seq = ++requestSeq;
    set({ isLoading: true, isThumbnailLoading: false, error: null });
    let info: ImageInfo;
    try {
      info = await invoke('load_image', { path });
    } catch (e) {
      if (seq !== requestSeq) return;
      set({
        filePath: null,
        info: null,
        thumbnailUrl: null,
        sourcePreviewUrl: null,
        isLoading: false,
        isThumbnailLoading: false,
        error: typeof e === 'string' ? e : 'Failed to load image',
      });
      return;
    }
    if (seq !== requestSeq) return;
    set({
      filePath: path,
      info,
      thumbnailUrl: null,
      sourcePreviewUrl: null,
      isLoading: false,
      isThumbnailLoading: true,
      isFreshLoad: true,
    });
    useCanvasStore
      .getState()
      .addRecentFile(path)
      .catch(() => {});
    try {
      const thumbs = await invoke('generate_thumbnail', { path });
      if (seq !== requestSeq || get().filePath !== path) return;
      set({
        thumbnailUrl: thumbs.thumbnailDataUrl,
        sourcePreviewUrl: thumbs.sourcePreviewDataUrl,
        isThumbnailLoading: false,
      });
    } catch (e) {
      console.error('Thumbnail generation failed:', e);
      if (seq === requestSeq && get().filePath === path) set({ isThumbnailLoading: false });
    }
  },

  restoreFromCache: (path, info, thumbnailUrl, sourcePreviewUrl) => {
    ++requestSeq;
    set({
      filePath: path,
      info,
      thumbnailUrl,
      sourcePreviewUrl,
      isLoading: false,
      isThumbnailLoading: sourcePreviewUrl === null,
      error: null,
      isFreshLoad: false,
    });
  },

  setSourcePreview: (url) => set({ sourcePreviewUrl: url, isThumbnailLoading: false }),

  clearImage: () => {
    ++requestSeq;
    set({
      filePath: null,
      info: null,
      thumbnailUrl: null,
      sourcePreviewUrl: null,
      isLoading: false,
      isThumbnailLoading: false,
      error: null,
    });
  },
}));
