// Canvas size: a standard size or a custom one, orientation, frame depth, overlap, back margin.
import { useTranslation } from 'react-i18next';
import { findStandardSizeKey } from '../../logic/sizes';
import { fromDisplayUnits, toDisplayUnits, unitLabel } from '../../logic/units';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { NumberField } from '../common/NumberField';
import { Label, Row, Segmented, muted } from './panelKit';

// Input ranges in millimetres (metric) and inches (imperial).
const RANGES = {
  side: { metric: { min: 50, max: 10000, step: 1 }, imperial: { min: 2, max: 400, step: 0.5 } },
  depth: { metric: { min: 10, max: 100, step: 1 }, imperial: { min: 0.4, max: 4, step: 0.25 } },
  overlap: { metric: { min: 0, max: 20, step: 0.5 }, imperial: { min: 0, max: 0.8, step: 0.05 } },
  back: { metric: { min: 0, max: 50, step: 1 }, imperial: { min: 0, max: 2, step: 0.25 } },
};

function fmt(mm: number, units: string): string {
  const v = toDisplayUnits(mm, units);
  return Number.isInteger(v) ? String(v) : v.toFixed(units === 'imperial' ? 2 : 1).replace(/\.?0+$/, '');
}

export function CanvasSizePanel() {
  const { t } = useTranslation();
  const config = useCanvasStore((s) => s.config);
  const units = useCanvasStore((s) => s.units);
  const sizes = useCanvasStore((s) => s.sizes);
  const setSize = useCanvasStore((s) => s.setSize);
  const swapOrientation = useCanvasStore((s) => s.swapOrientation);
  const setFrameDepth = useCanvasStore((s) => s.setFrameDepth);
  const setOverlap = useCanvasStore((s) => s.setOverlap);
  const setBackMargin = useCanvasStore((s) => s.setBackMargin);
  const single = (window.__vrlAppMode ?? 'single') === 'single';

  const system = units === 'imperial' ? 'imperial' : 'metric';
  const table = system === 'imperial' ? sizes.imperial : sizes.metric;
  const unit = unitLabel(units);
  const key = findStandardSizeKey(table, config.widthMm, config.heightMm) ?? '';
  const square = config.widthMm === config.heightMm;
  const landscape = config.widthMm >= config.heightMm;

  const chooseSize = (value: string) => {
    const entry = table.find((s) => `${s.width}x${s.height}` === value);
    if (!entry) return;
    const big = Math.max(entry.width, entry.height);
    const small = Math.min(entry.width, entry.height);
    if (landscape) setSize(big, small);
    else setSize(small, big);
  };

  const field = (
    label: string,
    mm: number,
    range: { min: number; max: number; step: number },
    onChange: (mm: number) => void,
    testId: string,
  ) => (
    <div data-testid={testId}>
      <NumberField
        label={label}
        value={toDisplayUnits(mm, units)}
        onChange={(v: number) => onChange(fromDisplayUnits(v, units))}
        unit={unit}
        min={range.min}
        max={range.max}
        step={range.step}
      />
    </div>
  );

  const r = (k: keyof typeof RANGES) => RANGES[k][system];
  const imgW = config.widthMm + 2 * config.overlapMm;
  const imgH = config.heightMm + 2 * config.overlapMm;
  const printW = config.widthMm + 2 * config.frameDepthMm;
  const printH = config.heightMm + 2 * config.frameDepthMm;
  const totalW = printW + 2 * config.backMarginMm;
  const totalH = printH + 2 * config.backMarginMm;
  const pair = (w: number, h: number) => `${fmt(w, units)} × ${fmt(h, units)} ${unit}`;

  return (
    <div data-testid="canvas-size-panel" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      {single && (
        <>
          <div>
            <Label htmlFor="vrl-size-preset">{t('size.preset')}</Label>
            <select
              id="vrl-size-preset"
              data-testid="size-select"
              value={key}
              onChange={(e) => chooseSize(e.target.value)}
              style={{ width: '100%', boxSizing: 'border-box' }}
            >
              <option value="">{t('common.custom')}</option>
              <optgroup label={t('common.standardSizes')}>
                {table.map((s) => (
                  <option key={`${s.width}x${s.height}`} value={`${s.width}x${s.height}`}>
                    {`${s.name} · ${s.category}`}
                  </option>
                ))}
              </optgroup>
            </select>
          </div>
          <div style={{ display: 'flex', gap: 6 }}>
            {field(t('size.width'), config.widthMm, r('side'), (w) => setSize(w, config.heightMm), 'size-width')}
            {field(t('size.height'), config.heightMm, r('side'), (h) => setSize(config.widthMm, h), 'size-height')}
          </div>
          <div style={square ? { opacity: 0.5, pointerEvents: 'none' } : undefined} aria-disabled={square}>
            <Segmented
              testId="size-orientation"
              value={landscape ? 'landscape' : 'portrait'}
              options={[
                { value: 'landscape', label: t('size.landscape') },
                { value: 'portrait', label: t('size.portrait') },
              ]}
              onChange={(v) => {
                if (square) return;
                if ((v === 'landscape') !== landscape) swapOrientation();
              }}
            />
          </div>
        </>
      )}
      {field(t('size.frameDepth'), config.frameDepthMm, r('depth'), setFrameDepth, 'size-frame-depth')}
      {field(t('size.overlap'), config.overlapMm, r('overlap'), setOverlap, 'size-overlap')}
      {field(t('size.backMargin'), config.backMarginMm, r('back'), setBackMargin, 'size-back-margin')}
      {single && (
        <div
          data-testid="size-dimensions"
          style={{ marginTop: 4, padding: 8, borderRadius: 4, background: 'var(--vrl-bg-deep)' }}
        >
          <div style={{ ...muted, fontWeight: 600, marginBottom: 4 }}>{t('size.dimensions')}</div>
          <Row label={t('size.imageWithOverlap')}>{pair(imgW, imgH)}</Row>
          <Row label={t('size.printed')}>{pair(printW, printH)}</Row>
          <Row label={t('size.totalSize')}>{pair(totalW, totalH)}</Row>
        </div>
      )}
    </div>
  );
}
