// The settings column: the sections for the current mode, the export panel fixed at its foot.
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { AppMode } from '../../actions/types';
import { useImageStore } from '../../stores/useImageStore';
import { BacksideLogoPanel } from './BacksideLogoPanel';
import { CanvasSizePanel } from './CanvasSizePanel';
import { CollagePanel } from './CollagePanel';
import { EdgeLabelsPanel } from './EdgeLabelsPanel';
import { ExportPanel } from './ExportPanel';
import { ImageInfoPanel } from './ImageInfoPanel';
import { MarkersPanel } from './MarkersPanel';
import { MultiPanelPanel } from './MultiPanelPanel';
import { PresetsPanel } from './PresetsPanel';
import { QualityPanel } from './QualityPanel';
import { SectionsSettled, SidebarSection } from './SidebarSection';
import { TriptychPanel } from './TriptychPanel';
import { WrapPanel } from './WrapPanel';

export interface SidebarProps {
  visible: boolean;
  appMode: AppMode;
}

export function Sidebar({ visible, appMode }: SidebarProps) {
  if (!visible) return null;
  return <SidebarColumn appMode={appMode} />;
}

function SidebarColumn({ appMode }: { appMode: AppMode }) {
  const { t } = useTranslation();
  const info = useImageStore((s) => s.info);
  const settled = useRef(false);
  useEffect(() => {
    settled.current = true;
  }, []);
  // Keys keep each section's open state tied to the section, not to its place in the list.
  return (
    <SectionsSettled.Provider value={settled}>
      <aside className="vrl-sidebar" data-testid="sidebar">
        <div className="vrl-sidebar-list vrl-scrollbar">
          {info && (
            <SidebarSection key="imageInfo" title={t('sidebar.imageInfo')}>
              <ImageInfoPanel info={info} />
            </SidebarSection>
          )}
          <SidebarSection key="presets" title={t('sidebar.presets')} defaultOpen>
            <PresetsPanel />
          </SidebarSection>
          {appMode === 'multipanel' && (
            <SidebarSection key="multipanel" title={t('multipanel.title')} defaultOpen>
              <MultiPanelPanel />
            </SidebarSection>
          )}
          {appMode === 'multipanel' && <SidebarSection key="triptych" title={t('triptych.title')}><TriptychPanel /></SidebarSection>}
          <SidebarSection key="canvasSize" title={t('sidebar.canvasSize')} defaultOpen>
            <CanvasSizePanel />
          </SidebarSection>
          {appMode === 'collage' && (
            <SidebarSection key="collage" title={t('collage.title')} defaultOpen>
              <CollagePanel />
            </SidebarSection>
          )}
          <SidebarSection key="quality" title={t('sidebar.quality')} defaultOpen>
            <QualityPanel />
          </SidebarSection>
          <SidebarSection key="wrap" title={t('sidebar.wrap')} defaultOpen>
            <WrapPanel />
          </SidebarSection>
          <SidebarSection key="markers" title={t('sidebar.markers')}>
            <MarkersPanel />
          </SidebarSection>
          <SidebarSection key="edgeLabels" title={t('sidebar.edgeLabels')}>
            <EdgeLabelsPanel />
          </SidebarSection>
          <SidebarSection key="backside" title={t('backside.title')}>
            <BacksideLogoPanel />
          </SidebarSection>
        </div>
        <div className="vrl-sidebar-export">
          <ExportPanel />
        </div>
      </aside>
    </SectionsSettled.Provider>
  );
}
