// The three working modes as one segmented group.
import { useTranslation } from 'react-i18next';
import type { AppMode } from '../../actions/types';
import { GridIcon, PanelsIcon, PictureIcon } from '../app/icons';

export const MODES = [
  { id: 'single', labelKey: 'toolbar.single', Icon: PictureIcon },
  { id: 'multipanel', labelKey: 'multipanel.title', Icon: PanelsIcon },
  { id: 'collage', labelKey: 'collage.title', Icon: GridIcon },
] as const;

export function ModeList({ appMode, onModeChange }: { appMode: AppMode; onModeChange: (mode: AppMode) => void }) {
  const { t } = useTranslation();
  return (
    <div className="vrl-modes" role="group">
      {MODES.map(({ id, labelKey, Icon }, i) => {
        const label = t(labelKey);
        return (
          <button
            key={id}
            type="button"
            className={`vrl-mode vrl-focus${appMode === id ? ' vrl-mode-active' : ''}`}
            aria-pressed={appMode === id}
            title={`${label} (Ctrl+${i + 1})`}
            data-mode={id}
            onClick={() => onModeChange(id)}
          >
            <Icon size={14} />
            <span>{label}</span>
          </button>
        );
      })}
    </div>
  );
}
