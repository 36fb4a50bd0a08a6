// Stepping through the panels' print previews: the stepper under the view buttons.
import { useTranslation } from 'react-i18next';
import { useCanvasStore } from '../../stores/useCanvasStore';
import './overlays.css';

/** Shows panel `index` (bounded to the set) and asks for its print preview. */
export function stepToPanel(index: number): void {
  const s = useCanvasStore.getState();
  const n = s.multiPanelConfig.panels.length;
  if (n === 0) return;
  const i = Math.max(0, Math.min(n - 1, index));
  s.setPreviewPanelIndex(i);
  if (useCanvasStore.getState().viewMode === 'print') void s.refreshPanelPreview(i);
}

/** "◀ Panel i / n ▶"; drawn only in the print view of a set of two or more panels. */
export function PanelStepper() {
  const { t } = useTranslation();
  const on = useCanvasStore((s) => s.multiPanelEnabled);
  const view = useCanvasStore((s) => s.viewMode);
  const n = useCanvasStore((s) => s.multiPanelConfig.panels.length);
  const i = useCanvasStore((s) => s.previewPanelIndex);
  if (!on || view !== 'print' || n < 2) return null;
  return (
    <div className="vrl-panel-stepper" data-testid="panel-stepper">
      <button type="button" aria-label={t('multipanel.previousPanel')} disabled={i <= 0} onClick={() => stepToPanel(i - 1)}>
        ◀
      </button>
      <span data-testid="panel-stepper-label">{t('multipanel.stepper', { current: i + 1, total: n })}</span>
      <button type="button" aria-label={t('multipanel.nextPanel')} disabled={i >= n - 1} onClick={() => stepToPanel(i + 1)}>
        ▶
      </button>
    </div>
  );
}

export default PanelStepper;
