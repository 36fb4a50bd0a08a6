// "Export collage": the collage branch of the export panel, plugged into the export store.
import { invoke } from '../bridge';
import { collageExportFileName, joinInDirectory } from '../logic/fileNames';
import { activeLogo, useCollageStore } from './useCollageStore';
import { useCanvasStore } from './useCanvasStore';
import { registerExportBranch, type ExportBranchContext } from './useExportStore';
import { useFilmstripStore } from './useFilmstripStore';

/** The proposed file: in the folder of the first frame's image, else the background's, else the strip's first. */
export function proposedCollagePath(): string {
  const canvas = useCanvasStore.getState();
  const collage = useCollageStore.getState();
  const images = useFilmstripStore.getState().images;
  const find = (id: string | null) => (id === null ? undefined : images.find((i) => i.id === id));
  const source =
    collage.items.map((f) => find(f.imageId)).find((i) => i !== undefined) ?? find(collage.backgroundImageId) ?? images[0];
  const name = collageExportFileName(canvas.config, canvas.exportFormat);
  return source ? joinInDirectory(source.path, name) : name;
}

export async function exportCollageBranch(ctx: ExportBranchContext): Promise<void> {
  if (useCollageStore.getState().items.length === 0) return;
  const outputPath = await ctx.pickSavePath(proposedCollagePath());
  if (!outputPath) return;
  const orientation = await ctx.chooseOrientation();
  if (orientation === 'cancelled') return;
  try {
    // The record is read after the dialogs, and `run` flushes the pending settings save first:
    // the native worker reads the active calibration from the settings file.
    await ctx.run(() => {
      const canvas = useCanvasStore.getState();
      return invoke('export_collage', {
        collageConfig: useCollageStore.getState().buildCollageConfig(false),
        canvasConfig: canvas.config,
        exportConfig: ctx.exportConfig(),
        markerConfig: ctx.markerConfig(),
        edgeLabelConfig: canvas.edgeLabelConfig,
        logoProfile: activeLogo(),
        outputPath,
        feather: canvas.feather,
        orientation,
      });
    });
  } catch (e) {
    console.error('Collage export failed:', e);
  }
}

registerExportBranch('collage', exportCollageBranch);
