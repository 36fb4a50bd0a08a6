// The bar across the top: mark, open and recent files, mode list, About and the sidebar switch.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { dialog } from '../../bridge';
import { IMAGE_FILTERS, openInStrip } from '../../actions/files';
import type { AppMode } from '../../actions/types';
import { AboutDialog } from '../dialogs/AboutDialog';
import { FolderIcon, InfoIcon, SidebarIcon } from '../app/icons';
import { ModeList } from './ModeList';
import { RecentFiles } from './RecentFiles';

export interface ToolbarProps {
  sidebarVisible: boolean;
  onToggleSidebar: () => void;
  appMode: AppMode;
  onModeChange: (mode: AppMode) => void;
}

async function openOne(): Promise<void> {
  let chosen: string | string[] | null;
  try {
    chosen = await dialog.open({ multiple: false, filters: IMAGE_FILTERS });
  } catch (e) {
    console.error('Open dialog failed:', e);
    return;
  }
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (path) await openInStrip(path);
}

export function Toolbar({ sidebarVisible, onToggleSidebar, appMode, onModeChange }: ToolbarProps) {
  const { t } = useTranslation();
  const [aboutOpen, setAboutOpen] = useState(false);
  const sidebarTip = `${t('toolbar.toggleSidebar', { action: t(sidebarVisible ? 'toolbar.hide' : 'toolbar.show') })} (Ctrl+B)`;
  return (
    <header className="vrl-toolbar" data-testid="toolbar">
      <div className="vrl-brand">
        <img src="/logo-32.png" alt="" className="vrl-brand-logo" />
        <span className="vrl-brand-name">Vorlumen</span>
      </div>
      <div className="vrl-toolbar-files">
        <button type="button" className="vrl-tool-btn vrl-tool-btn-text vrl-focus" onClick={() => void openOne()}>
          <FolderIcon />
          <span>{t('toolbar.open')}</span>
        </button>
        <RecentFiles />
      </div>
      <div className="vrl-flex" />
      <ModeList appMode={appMode} onModeChange={onModeChange} />
      <div className="vrl-flex" />
      <button type="button" className="vrl-tool-btn vrl-focus" title={t('app.info')} aria-label={t('app.info')} onClick={() => setAboutOpen(true)}>
        <InfoIcon />
      </button>
      <button
        type="button"
        className={`vrl-tool-btn vrl-focus${sidebarVisible ? ' vrl-tool-btn-on' : ''}`}
        title={sidebarTip}
        aria-label={sidebarTip}
        aria-pressed={sidebarVisible}
        onClick={onToggleSidebar}
      >
        <SidebarIcon />
      </button>
      <AboutDialog open={aboutOpen} onClose={() => setAboutOpen(false)} />
    </header>
  );
}
