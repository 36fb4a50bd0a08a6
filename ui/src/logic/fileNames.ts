// Names and places of export files. Paths are split and joined at "/" only: on Linux "\" is an
// ordinary character of a file name and there are no drive letters.
import type { CanvasConfig, ExportFormat, WrapMethod } from '../types/records';
import type { DialogFilter } from '../bridge';

export function extensionFor(format: ExportFormat): 'tiff' | 'jpg' | 'pdf' {
  return format === 'jpeg' ? 'jpg' : format === 'pdf' ? 'pdf' : 'tiff';
}

/** The one filter of the save dialog for a format. */
export function saveFilterFor(format: ExportFormat): DialogFilter {
  if (format === 'jpeg') return { name: 'JPEG', extensions: ['jpg', 'jpeg'] };
  if (format === 'pdf') return { name: 'PDF', extensions: ['pdf'] };
  return { name: 'TIFF', extensions: ['tiff', 'tif'] };
}

/** The file name without its last dot and what follows; a name without a dot stays whole. */
export function baseName(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  return dot < 0 ? fileName : fileName.slice(0, dot);
}

export function wrapFileName(wrap: WrapMethod): string {
  switch (wrap.type) {
    case 'solidColor':
      return 'color';
    case 'averageColor':
      return 'average';
    case 'imageWrap':
      return 'imagewrap';
    default:
      return wrap.type;
  }
}

/** "{base}_canvas_{w}x{h}_{wrap}.{ext}" with the sizes as plain numbers (600, 333.5). */
export function singleExportFileName(fileName: string, config: CanvasConfig, format: ExportFormat): string {
  return `${baseName(fileName)}_canvas_${config.widthMm}x${config.heightMm}_${wrapFileName(config.wrapMethod)}.${extensionFor(format)}`;
}

export function collageExportFileName(config: CanvasConfig, format: ExportFormat): string {
  return `collage_${config.widthMm}x${config.heightMm}.${extensionFor(format)}`;
}

/** The folder of a path: null without a "/", "/" for a file at the root. */
export function directoryOf(path: string): string | null {
  const slash = path.lastIndexOf('/');
  if (slash < 0) return null;
  return slash === 0 ? '/' : path.slice(0, slash);
}

/** The name placed in the folder of `path`; the bare name when the path has no folder. */
export function joinInDirectory(path: string, name: string): string {
  const dir = directoryOf(path);
  if (dir === null) return name;
  return dir.endsWith('/') ? dir + name : `${dir}/${name}`;
}

export function lastPathComponent(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/**
 * GTK's save dialog does not add the filter's extension: a chosen name without one of the
 * format's extensions gets the format's own ("foo" gives "foo.tiff", "foo.TIF" stays).
 */
export function withFormatExtension(path: string, format: ExportFormat): string {
  const name = lastPathComponent(path);
  const dot = name.lastIndexOf('.');
  const ext = dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
  if (saveFilterFor(format).extensions.includes(ext)) return path;
  return `${path}.${extensionFor(format)}`;
}
