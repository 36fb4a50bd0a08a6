// The multi-panel section of the sidebar: layout, templates, the panel list, the gap, group edits
// of the selected panels and a sketch of the set on the wall.
import type { MouseEvent as ReactMouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { NumberField } from '../common/NumberField';
import { useCanvasStore } from '../../stores/useCanvasStore';
import '../../stores/multiPanelExport';
import {
  MAX_PANELS,
  MIN_PANELS,
  MIN_PANEL_INPUT_MM,
  PANEL_TEMPLATES,
  clickSelection,
  rotatePanels,
  sketchOf,
  templateConfig,
  type AlignKind,
  type MatchKind,
  type PanelTemplate,
} from '../../logic/panels';
import { pushUndo } from '../../stores/useUndoStore';
import type { MultiPanelConfig, PanelLayout } from '../../types/records';
import { MultiPanelExportResult } from './MultiPanelExportResult';
import './multipanel.css';

/** A click on a panel in the list or the sketch: selection as the modifiers say, its preview in the print view. */
export function selectPanel(position: number, e: { ctrlKey: boolean; shiftKey: boolean }): void {
  const s = useCanvasStore.getState();
  const next = clickSelection({ selected: s.selectedPanelIndices, active: s.activePanelIndex }, position, {
    ctrl: e.ctrlKey,
    shift: e.shiftKey,
  });
  s.setSelectedPanelIndices(next.selected);
  s.setActivePanelIndex(next.active);
  // Renders the panel only when it has no picture yet.
  if (s.viewMode === 'print') s.setPreviewPanelIndex(position);
}

function Sketch({
  config,
  width,
  height,
  margin,
  active,
  selected,
  onPanel,
}: {
  config: MultiPanelConfig;
  width: number;
  height: number;
  margin: number;
  active?: number | null;
  selected?: Set<number>;
  onPanel?: (i: number, e: ReactMouseEvent) => void;
}) {
  const s = sketchOf(config, width, height, margin);
  return (
    <svg width={s.width} height={s.height} viewBox={`0 0 ${s.width} ${s.height}`} aria-hidden={!onPanel}>
      {s.rects.map((r, i) => (
        <rect
          key={i}
          x={r.x}
          y={r.y}
          width={Math.max(1, r.width)}
          height={Math.max(1, r.height)}
          className={active === i ? 'is-active' : selected?.has(i) ? 'is-selected' : undefined}
          data-testid={onPanel ? `wall-panel-${i}` : undefined}
          onClick={onPanel ? (e) => onPanel(i, e) : undefined}
        />
      ))}
    </svg>
  );
}

function TemplateButton({ template }: { template: PanelTemplate }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="vrl-mp-template vrl-focus"
      title={t('multipanel.panelsLayout')}
      data-testid={`template-${template.id}`}
      onClick={() => useCanvasStore.getState().applyMultiPanelTemplate(template)}
    >
      <Sketch config={templateConfig(template)} width={24} height={16} margin={1} />
      <span>{template.name}</span>
    </button>
  );
}

export function MultiPanelPanel() {
  const { t } = useTranslation();
  const config = useCanvasStore((s) => s.multiPanelConfig);
  const active = useCanvasStore((s) => s.activePanelIndex);
  const selected = useCanvasStore((s) => s.selectedPanelIndices);
  const store = useCanvasStore.getState;
  const n = config.panels.length;
  const layout = config.layout;
  const columns = layout.type === 'grid' ? layout.columns : 2;

  const setLayout = (l: PanelLayout) => store().setLayout(l);
  const rotateAll = () => {
    // A plain setter records no step of its own; turning the whole set should still be undoable.
    pushUndo('setMultiPanelConfig');
    const c = store().multiPanelConfig;
    store().setMultiPanelConfig({ ...c, panels: rotatePanels(c.panels) });
  };

  const aligns: [AlignKind, string, string][] = [
    ['left', 'multipanel.alignLeftShort', 'collage.alignLeft'],
    ['right', 'multipanel.alignRightShort', 'collage.alignRight'],
    ['top', 'multipanel.alignTopShort', 'collage.alignTop'],
    ['bottom', 'multipanel.alignBottomShort', 'collage.alignBottom'],
    ['centerH', 'multipanel.alignCenterShort', 'collage.alignCenter'],
    ['centerV', 'multipanel.alignMiddleShort', 'collage.alignMiddle'],
  ];
  const matches: [MatchKind, string, string][] = [
    ['width', 'multipanel.equalWidthShort', 'multipanel.equalWidth'],
    ['height', 'multipanel.equalHeightShort', 'multipanel.equalHeight'],
    ['both', 'multipanel.equalBothShort', 'multipanel.equalBoth'],
  ];

  return (
    <div className="vrl-mp" data-testid="multipanel-panel">
      <div className="vrl-mp-group">
        <div className="vrl-mp-label">{t('multipanel.layout')}</div>
        <div className="vrl-mp-seg" role="group">
          {(['horizontal', 'vertical'] as const).map((type) => (
            <button
              key={type}
              type="button"
              className="vrl-focus"
              aria-pressed={layout.type === type}
              data-testid={`layout-${type}`}
              onClick={() => setLayout({ type })}
            >
              {t(`multipanel.${type}`)}
            </button>
          ))}
          <button
            type="button"
            className="vrl-focus"
            aria-pressed={layout.type === 'grid'}
            data-testid="layout-grid"
            onClick={() => setLayout({ type: 'grid', columns })}
          >
            {t('multipanel.grid')}
          </button>
        </div>
        {layout.type === 'grid' && (
          <div className="vrl-mp-row">
            <span className="vrl-mp-label">{t('multipanel.columns')}</span>
            <div className="vrl-mp-seg" role="group">
              {[2, 3].map((c) => (
                <button
                  key={c}
                  type="button"
                  className="vrl-focus"
                  aria-pressed={layout.columns === c}
                  onClick={() => setLayout({ type: 'grid', columns: c })}
                >
                  {c}
                </button>
              ))}
            </div>
          </div>
        )}
      </div>

      <div className="vrl-mp-group">
        <div className="vrl-mp-label">{t('multipanel.templates')}</div>
        <div className="vrl-mp-templates">
          {PANEL_TEMPLATES.map((tpl) => (
            <TemplateButton key={tpl.id} template={tpl} />
          ))}
        </div>
      </div>

      <div className="vrl-mp-group">
        <div className="vrl-mp-label" data-testid="panel-count">
          {t('multipanel.panels', { count: n })}
        </div>
        <ul className="vrl-mp-list">
          {config.panels.map((p, i) => (
            <li
              key={i}
              className={`vrl-mp-item${active === i ? ' is-active' : selected.has(i) ? ' is-selected' : ''}`}
              data-testid={`panel-row-${i}`}
            >
              <button
                type="button"
                className="vrl-mp-num vrl-focus"
                aria-pressed={selected.has(i)}
                aria-label={t('multipanel.panelNumber', { n: i + 1 })}
                onClick={(e) => selectPanel(i, e)}
              >
                {i + 1}
              </button>
              <NumberField
                label={t('multipanel.width')}
                value={p.widthMm}
                min={MIN_PANEL_INPUT_MM}
                step={10}
                className="vrl-mp-size"
                onChange={(w) => store().setPanelSize(i, w, store().multiPanelConfig.panels[i]?.heightMm ?? p.heightMm)}
              />
              <NumberField
                label={t('multipanel.height')}
                value={p.heightMm}
                min={MIN_PANEL_INPUT_MM}
                step={10}
                className="vrl-mp-size"
                onChange={(h) => store().setPanelSize(i, store().multiPanelConfig.panels[i]?.widthMm ?? p.widthMm, h)}
              />
              {n > MIN_PANELS && (
                <button
                  type="button"
                  className="vrl-mp-remove vrl-focus"
                  title={t('multipanel.removePanel')}
                  aria-label={t('multipanel.removePanel')}
                  data-testid={`remove-panel-${i}`}
                  onClick={() => store().removePanel(i)}
                >
                  ×
                </button>
              )}
            </li>
          ))}
        </ul>
        <button
          type="button"
          className="vrl-mp-add vrl-focus"
          data-testid="add-panel"
          disabled={n >= MAX_PANELS}
          onClick={() => store().addPanel()}
        >
          + {t('multipanel.addPanel')}
        </button>
        {n >= MAX_PANELS && (
          <div className="vrl-mp-label" data-testid="panel-limit">
            {t('multipanel.panelLimit', { max: MAX_PANELS })}
          </div>
        )}
      </div>

      <NumberField
        label={t('multipanel.gap')}
        value={config.gapMm}
        min={0}
        max={200}
        step={5}
        onChange={(g) => store().setGap(g)}
      />

      {selected.size >= 2 && (
        <div className="vrl-mp-group" data-testid="group-edits">
          <div className="vrl-mp-label">{t('multipanel.align')}</div>
          <div className="vrl-mp-seg">
            {aligns.map(([kind, label, tip]) => (
              <button key={kind} type="button" className="vrl-focus" title={t(tip)} onClick={() => store().alignPanels(kind)}>
                {t(label)}
              </button>
            ))}
          </div>
          <div className="vrl-mp-label">{t('multipanel.distribute')}</div>
          <div className="vrl-mp-seg">
            <button type="button" className="vrl-focus" title={t('collage.distributeH')} onClick={() => store().distributePanels('horizontal')}>
              {t('multipanel.distributeHShort')}
            </button>
            <button type="button" className="vrl-focus" title={t('collage.distributeV')} onClick={() => store().distributePanels('vertical')}>
              {t('multipanel.distributeVShort')}
            </button>
          </div>
          <div className="vrl-mp-label">{t('multipanel.match')}</div>
          <div className="vrl-mp-seg">
            {matches.map(([kind, label, tip]) => (
              <button
                key={kind}
                type="button"
                className="vrl-focus"
                title={t(tip)}
                disabled={active === null}
                onClick={() => store().matchPanelSizes(kind)}
              >
                {t(label)}
              </button>
            ))}
          </div>
        </div>
      )}

      <div className="vrl-mp-row">
        <button
          type="button"
          className="vrl-mp-action vrl-focus"
          disabled={n < MIN_PANELS}
          data-testid="rearrange"
          onClick={() => void store().autoArrangePanels()}
        >
          {t('multipanel.newArrangement')}
        </button>
        <button
          type="button"
          className="vrl-mp-action vrl-focus"
          disabled={n < MIN_PANELS}
          title={t('multipanel.toggleOrientation')}
          data-testid="rotate-all"
          onClick={rotateAll}
        >
          {t('multipanel.rotate')}
        </button>
      </div>

      <div className="vrl-mp-wall" data-testid="wall-sketch">
        <div className="vrl-mp-wall-head">
          <span>{t('multipanel.wallView')}</span>
          <span>
            {t('multipanel.parts', { count: n })}
            {config.gapMm > 0 && ` · ${t('multipanel.gapDistance', { gap: config.gapMm })}`}
          </span>
        </div>
        <div className="vrl-mp-wall-box">
          <Sketch config={config} width={200} height={60} margin={8} active={active} selected={selected} onPanel={(i, e) => selectPanel(i, e)} />
        </div>
      </div>

      <MultiPanelExportResult />
    </div>
  );
}

export default MultiPanelPanel;
