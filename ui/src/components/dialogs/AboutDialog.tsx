// The About card: product mark, version and build from the native side.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../../bridge';
import type { AppInfo } from '../../types/records';
import { CloseIcon } from '../app/icons';
import { DialogFrame } from './DialogFrame';

export interface AboutDialogProps {
  open: boolean;
  onClose: () => void;
}

export function AboutDialog({ open, onClose }: AboutDialogProps) {
  const { t } = useTranslation();
  const [info, setInfo] = useState<AppInfo | null>(null);
  const asking = useRef(false);

  useEffect(() => {
    if (!open || info || asking.current) return;
    asking.current = true;
    invoke('get_app_info')
      .then((reply) => setInfo(reply))
      .catch((e) => console.error('Failed to get app info:', e))
      .finally(() => {
        asking.current = false;
      });
  }, [open, info]);

  const missing = '…';
  return (
    <DialogFrame open={open} onClose={onClose} label="Vorlumen" zIndex={200} cardClassName="vrl-about" testId="about-dialog">
      <button type="button" className="vrl-icon-btn vrl-dialog-close vrl-focus" aria-label={t('app.close')} onClick={onClose}>
        <CloseIcon size={14} />
      </button>
      <img src="/logo-32.png" alt="" className="vrl-about-logo" />
      <div className="vrl-about-name">Vorlumen</div>
      <div className="vrl-about-version">
        {`Version ${info?.version ?? missing} (Build ${info?.buildNumber ?? missing})`}
      </div>
      <div className="vrl-about-date">{info?.buildDate || missing}</div>
      <hr className="vrl-about-rule" />
      <div className="vrl-about-small">{t('app.aboutMaker')}</div>
      <div className="vrl-about-small">{t('app.aboutTagline')}</div>
    </DialogFrame>
  );
}
