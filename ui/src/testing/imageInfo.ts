import type { ImageInfo } from '../types/records';

/** A loaded image's facts for tests: a 300 dpi RGB JPEG named after its path, with what a test changes. */
export function imageInfo(path: string, facts: Partial<ImageInfo> = {}): ImageInfo {
  return {
    path,
    width: 6000,
    height: 4000,
    dpiX: 300,
    dpiY: 300,
    colorSpace: 'RGB',
    iccProfileName: null,
    bitDepth: 8,
    fileSizeBytes: 1000,
    format: 'JPEG',
    fileName: path.slice(path.lastIndexOf('/') + 1),
    thumbnailDataUrl: '',
    plenwickOrder: null,
    plenwickItem: null,
    plenwickCustomer: null,
    plenwickWidth: null,
    plenwickHeight: null,
    ...facts,
  };
}
