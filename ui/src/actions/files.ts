// Opening images: every road into the strip goes through addImages.
import { dialog } from '../bridge';
import { useFilmstripStore } from '../stores/useFilmstripStore';

export const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'tiff', 'tif', 'webp', 'heic', 'heif'];
export const IMAGE_FILTERS = [{ name: 'Images', extensions: IMAGE_EXTENSIONS }];

/** Adds the paths to the strip; files the strip refuses are its own business. */
export async function addToStrip(paths: string[]): Promise<void> {
  if (paths.length > 0) await useFilmstripStore.getState().addImages(paths);
}

/** Adds one path to the strip and shows it: an entry that is there already becomes active. */
export async function openInStrip(path: string): Promise<void> {
  const activate = () => {
    const strip = useFilmstripStore.getState();
    const entry = strip.images.find((i) => i.path === path);
    if (entry && strip.activeImageId !== entry.id) strip.setActiveImage(entry.id);
    return entry !== undefined;
  };
  if (activate()) return;
  const adding = useFilmstripStore.getState().addImages([path]);
  // The entry is appended before its loading starts; later it may have been dropped as unreadable.
  const shown = activate();
  await adding;
  if (!shown) activate();
}

/** The open dialog for several images; a cancelled dialog does nothing. */
export async function openImagesDialog(): Promise<void> {
  let chosen: string | string[] | null;
  try {
    chosen = await dialog.open({ multiple: true, filters: IMAGE_FILTERS });
  } catch (e) {
    console.error('Open dialog failed:', e);
    return;
  }
  if (chosen === null) return;
  await addToStrip(Array.isArray(chosen) ? chosen : [chosen]);
}
