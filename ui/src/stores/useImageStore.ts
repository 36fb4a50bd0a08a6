import { create } from 'zustand';
import type { ImageInfo } from '../types/records';

// Placeholder: the image workflow replaces this file with the full store.
export interface ImageState {
  info: ImageInfo | null;
  isFreshLoad: boolean;
  isLoading: boolean;
  isThumbnailLoading: boolean;
  error: string | null;
  sourcePreviewUrl: string | null;
}

export const useImageStore = create<ImageState>()(() => ({
  info: null,
  isFreshLoad: false,
  isLoading: false,
  isThumbnailLoading: false,
  error: null,
  sourcePreviewUrl: null,
}));
