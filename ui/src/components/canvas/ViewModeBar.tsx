// The strip above the picture: source, print and assembly views, the panel stepper, loupe and highlight.
import { useTranslation } from 'react-i18next';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { ViewMode } from '../../stores/canvas/coreSlice';

export function ViewModeBar() {
  const { t } = useTranslation();
  const viewMode = useCanvasStore((s) => s.viewMode);
  const setViewMode = useCanvasStore((s) => s.setViewMode);
  const multiPanelEnabled = useCanvasStore((s) => s.multiPanelEnabled);
  const panelCount = useCanvasStore((s) => s.multiPanelConfig.panels.length);
  const previewPanelIndex = useCanvasStore((s) => s.previewPanelIndex);
  const magnifierEnabled = useCanvasStore((s) => s.magnifierEnabled);
  const highlightVisible = useCanvasStore((s) => s.highlightVisible);

  const views: Array<{ id: ViewMode; label: string }> = [
    { id: 'source', label: t('canvas.sourceView') },
    { id: 'print', label: t('canvas.printPreview') },
    ...(multiPanelEnabled ? [{ id: 'assembly' as const, label: t('canvas.assemblyView') }] : []),
  ];

  const stepTo = (index: number) => {
    const next = Math.max(0, Math.min(panelCount - 1, index));
    const s = useCanvasStore.getState();
    s.setPreviewPanelIndex(next);
    void s.refreshPanelPreview(next);
  };

  return (
    <div className="vrl-viewbar" data-testid="view-mode-bar">
      <div className="vrl-viewbar-center">
        <div className="vrl-viewbar-group" role="group">
          {views.map((v) => (
            <button
              key={v.id}
              type="button"
              className={`vrl-viewbar-btn vrl-focus${viewMode === v.id ? ' vrl-viewbar-btn-on' : ''}`}
              aria-pressed={viewMode === v.id}
              data-view={v.id}
              onClick={() => setViewMode(v.id)}
            >
              {v.label}
            </button>
          ))}
        </div>
        {multiPanelEnabled && viewMode === 'print' && panelCount > 1 && (
          <div className="vrl-stepper">
            <button
              type="button"
              className="vrl-stepper-btn vrl-focus"
              aria-label={t('multipanel.previousPanel')}
              disabled={previewPanelIndex <= 0}
              onClick={() => stepTo(previewPanelIndex - 1)}
            >
              ◀
            </button>
            <span>{t('multipanel.stepper', { current: previewPanelIndex + 1, total: panelCount })}</span>
            <button
              type="button"
              className="vrl-stepper-btn vrl-focus"
              aria-label={t('multipanel.nextPanel')}
              disabled={previewPanelIndex >= panelCount - 1}
              onClick={() => stepTo(previewPanelIndex + 1)}
            >
              ▶
            </button>
          </div>
        )}
      </div>
      {viewMode === 'print' && (
        <div className="vrl-viewbar-checks">
          <label className="vrl-check" title={t('canvas.magnifierHint')}>
            <input
              type="checkbox"
              checked={magnifierEnabled}
              onChange={(e) => useCanvasStore.getState().setMagnifierEnabled(e.target.checked)}
            />
            {t('canvas.magnifier')}
          </label>
          <label className="vrl-check">
            <input
              type="checkbox"
              checked={highlightVisible}
              onChange={(e) => useCanvasStore.getState().setHighlightVisible(e.target.checked)}
            />
            {t('canvas.highlightVisible')}
          </label>
        </div>
      )}
    </div>
  );
}
