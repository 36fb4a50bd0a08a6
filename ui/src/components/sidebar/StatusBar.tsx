// The line across the window's foot: what the image store is doing, or the facts of the image.
import { Fragment } from 'react';
import { useTranslation } from 'react-i18next';
import { useImageStore } from '../../stores/useImageStore';
import { formatFileSize } from './formatFileSize';
import { colorSpaceText } from './ImageInfoPanel';

export function StatusBar() {
  const { t } = useTranslation();
  const info = useImageStore((s) => s.info);
  const isLoading = useImageStore((s) => s.isLoading);
  const isThumbnailLoading = useImageStore((s) => s.isThumbnailLoading);
  const error = useImageStore((s) => s.error);

  const facts = info
    ? [
        `${info.width} × ${info.height}`,
        info.dpiX > 0 ? `${Math.round(info.dpiX)} DPI` : `DPI ${t('imageInfo.notAvailable')}`,
        colorSpaceText(t, info.colorSpace),
        formatFileSize(info.fileSizeBytes),
      ]
    : [];

  return (
    <footer className="vrl-status" data-testid="status-bar">
      {isLoading && <span className="vrl-status-accent">{t('status.loadingMeta')}</span>}
      {isThumbnailLoading && !isLoading && <span className="vrl-status-accent">{t('status.generatingPreview')}</span>}
      {error !== null && <span className="vrl-status-error">{error}</span>}
      {!isLoading && error === null && info && (
        <span className="vrl-status-line" data-testid="status-image">
          <span className="vrl-status-name">{info.fileName}</span>
          {facts.map((f, i) => (
            <Fragment key={i}>
              <span className="vrl-status-sep" aria-hidden="true" />
              <span className="vrl-status-muted">{f}</span>
            </Fragment>
          ))}
        </span>
      )}
      {!isLoading && error === null && !info && <span className="vrl-status-muted">{t('app.ready')}</span>}
      <span className="vrl-flex" />
      <span className="vrl-status-zoom">100%</span>
    </footer>
  );
}
