// The thin notice under the toolbar when a newer version exists.
import { useTranslation } from 'react-i18next';
import { openUrl } from '../../bridge';
import { useUpdateStore } from '../../stores/useUpdateStore';
import { ArrowUpCircleIcon, CloseIcon } from '../app/icons';

async function openDownload(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    window.open(url, '_blank');
  }
}

export function UpdateBanner() {
  const { t } = useTranslation();
  const info = useUpdateStore((s) => s.updateInfo);
  const dismissed = useUpdateStore((s) => s.dismissed);
  const dismiss = useUpdateStore((s) => s.dismiss);
  if (!info || !info.updateAvailable || dismissed) return null;

  const url = info.downloadUrl;
  const message = (
    <>
      {t('update.available', { version: info.latestVersion })}
      {info.latestBuild > 0 && <span className="vrl-update-build">{` (b${info.latestBuild})`}</span>}
    </>
  );
  return (
    <div className="vrl-update" role="status" data-testid="update-banner">
      <div className="vrl-update-left">
        <span className="vrl-update-icon">
          <ArrowUpCircleIcon size={14} />
        </span>
        {url ? (
          <button type="button" className="vrl-update-link vrl-focus" onClick={() => void openDownload(url)}>
            {message}
          </button>
        ) : (
          <span>{message}</span>
        )}
      </div>
      <div className="vrl-update-right">
        {url && (
          <button type="button" className="vrl-update-download vrl-focus" onClick={() => void openDownload(url)}>
            {t('update.download')}
          </button>
        )}
        <button type="button" className="vrl-update-close vrl-focus" aria-label={t('app.close')} onClick={dismiss}>
          <CloseIcon size={12} />
        </button>
      </div>
    </div>
  );
}
