// The active image's information: format, pixels, resolution, colour space, depth, file size.
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import type { ImageInfo } from '../../types/records';
import { formatFileSize } from './formatFileSize';
import { Row } from './panelKit';

// The native side names a colour space it could not read "sRGB (assumed)": shown in the page's language.
export function colorSpaceText(t: TFunction, colorSpace: string): string {
  return colorSpace === 'sRGB (assumed)' ? t('imageInfo.srgbAssumed') : colorSpace;
}

export function ImageInfoPanel({ info }: { info: ImageInfo }) {
  const { t } = useTranslation();
  const dpi = info.dpiX > 0 ? `${Math.round(info.dpiX)} × ${Math.round(info.dpiY)}` : t('imageInfo.notAvailable');
  return (
    <div data-testid="image-info-panel">
      <Row label={t('imageInfo.format')}>{info.format}</Row>
      <Row label={t('imageInfo.resolution')}>{`${info.width} × ${info.height} px`}</Row>
      <Row label={t('imageInfo.dpi')}>{dpi}</Row>
      <Row label={t('imageInfo.colorSpace')}>{colorSpaceText(t, info.colorSpace)}</Row>
      <Row label={t('imageInfo.bitDepth')}>{`${info.bitDepth}-bit`}</Row>
      <Row label={t('imageInfo.fileSize')}>{formatFileSize(info.fileSizeBytes)}</Row>
    </div>
  );
}
