// The active image's information: format, pixels, resolution, colour space, depth, file size.
import { useTranslation } from 'react-i18next';
import type { ImageInfo } from '../../types/records';
import { formatFileSize } from './formatFileSize';
import { Row } from './panelKit';

export function ImageInfoPanel({ info }: { info: ImageInfo }) {
  const { t } = useTranslation();
  const dpi = info.dpiX > 0 ? `${Math.round(info.dpiX)} × ${Math.round(info.dpiY)}` : 'n/a';
  return (
    <div data-testid="image-info-panel">
      <Row label={t('imageInfo.format')}>{info.format}</Row>
      <Row label={t('imageInfo.resolution')}>{`${info.width} × ${info.height} px`}</Row>
      <Row label={t('imageInfo.dpi')}>{dpi}</Row>
      <Row label={t('imageInfo.colorSpace')}>{info.colorSpace}</Row>
      <Row label={t('imageInfo.bitDepth')}>{`${info.bitDepth}-bit`}</Row>
      <Row label={t('imageInfo.fileSize')}>{formatFileSize(info.fileSizeBytes)}</Row>
    </div>
  );
}
