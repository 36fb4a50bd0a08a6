// The triptych section: the canvas split into two to six equal parts with a gap and a vertical
// offset each, exported into a folder through export_triptych.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { dialog, invoke } from '../../bridge';
import { markerConfigForPrint, roundCrop } from '../../logic/exportArgs';
import { directoryOf, lastPathComponent } from '../../logic/fileNames';
import {
  TRIPTYCH_MAX_GAP_MM,
  TRIPTYCH_MAX_PARTS,
  TRIPTYCH_MIN_PARTS,
  TRIPTYCH_OFFSET_LIMIT_MM,
  TRIPTYCH_OFFSET_STEP_MM,
  clampOffset,
  clampTriptychGap,
  offsetsForCount,
  triptychBars,
  triptychPartWidthMm,
} from '../../logic/panelsTriptych';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useImageStore } from '../../stores/useImageStore';
import type { ExportFormat, ExportResult, TriptychConfig } from '../../types/records';
import { NumberField } from '../common/NumberField';
import { formatFileSize } from './formatFileSize';
import './multipanel.css';

const FORMATS: [ExportFormat, string][] = [
  ['tiff', 'TIFF'],
  ['jpeg', 'JPEG'],
  ['pdf', 'PDF'],
];

// One triptych export at a time, whichever panel instance started it.
let triptychRunning = false;

export interface TriptychExportOptions {
  folder: string;
  triptych: TriptychConfig;
  format: ExportFormat;
  jpegQuality: number;
}

/** Sends the triptych export for the loaded image after the pending settings save has answered. */
export async function exportTriptych(o: TriptychExportOptions): Promise<ExportResult[]> {
  const info = useImageStore.getState().info;
  if (!info) return [];
  await useCanvasStore.getState().flushSettings();
  const s = useCanvasStore.getState();
  const profile = s.calibrationProfiles.find((p) => p.id === s.activeCalibrationProfileId);
  return invoke('export_triptych', {
    imagePath: info.path,
    outputDir: o.folder,
    config: s.config,
    triptychConfig: o.triptych,
    exportConfig: { format: o.format, jpegQuality: o.jpegQuality, includeMarkers: true, tiffCompression: s.tiffCompression },
    markerConfig: markerConfigForPrint(s.markerConfig, profile),
    edgeLabelConfig: s.edgeLabelConfig,
    crop: roundCrop(s.crop),
    feather: s.feather,
  });
}

export function TriptychPanel() {
  const { t } = useTranslation();
  const info = useImageStore((s) => s.info);
  const widthMm = useCanvasStore((s) => s.config.widthMm);
  const heightMm = useCanvasStore((s) => s.config.heightMm);
  const [parts, setParts] = useState(3);
  const [gapMm, setGapMm] = useState(20);
  const [offsets, setOffsets] = useState<number[]>([0, 0, 0]);
  const [format, setFormat] = useState<ExportFormat>('tiff');
  const [quality, setQuality] = useState(98);
  const [running, setRunning] = useState(false);
  const [results, setResults] = useState<ExportResult[] | null>(null);

  const chooseParts = (n: number) => {
    setParts(n);
    setOffsets((o) => offsetsForCount(o, n));
  };
  const setOffset = (i: number, mm: number) => setOffsets((o) => o.map((v, k) => (k === i ? clampOffset(mm) : v)));

  const partWidth = Math.round(triptychPartWidthMm(widthMm, parts, gapMm) * 10) / 10;
  const bars = triptychBars(widthMm, heightMm, offsets, gapMm, 200, 100);

  const onExport = async () => {
    const current = useImageStore.getState().info;
    if (!current || triptychRunning) return;
    triptychRunning = true;
    try {
      const chosen = await dialog.open({
        directory: true,
        multiple: false,
        title: t('triptych.targetFolder'),
        ...(directoryOf(current.path) ? { defaultPath: directoryOf(current.path)! } : {}),
      });
      if (typeof chosen !== 'string' || chosen === '') return;
      setRunning(true);
      setResults(null);
      const written = await exportTriptych({
        folder: chosen,
        triptych: { mode: 'equal', panelCount: parts, gapMm, offsetsMm: offsets },
        format,
        jpegQuality: quality,
      });
      setResults(written);
    } catch (e) {
      console.error('Triptych export failed:', e);
    } finally {
      triptychRunning = false;
      setRunning(false);
    }
  };

  return (
    <div className="vrl-tp" data-testid="triptych-panel" data-canvas={`${widthMm}x${heightMm}`}>
      <p className="vrl-tp-description">{t('triptych.description')}</p>
      <div className="vrl-mp-label" data-testid="triptych-canvas">
        {t('triptych.canvasSize', { width: widthMm, height: heightMm })}
      </div>

      <div className="vrl-mp-group">
        <div className="vrl-mp-label">{t('triptych.panelCount')}</div>
        <div className="vrl-mp-seg" role="group">
          {Array.from({ length: TRIPTYCH_MAX_PARTS - TRIPTYCH_MIN_PARTS + 1 }, (_, k) => k + TRIPTYCH_MIN_PARTS).map((n) => (
            <button
              key={n}
              type="button"
              className="vrl-focus"
              aria-pressed={parts === n}
              data-testid={`triptych-parts-${n}`}
              onClick={() => chooseParts(n)}
            >
              {n}
            </button>
          ))}
        </div>
      </div>

      <NumberField
        label={t('triptych.gap')}
        value={gapMm}
        min={0}
        max={TRIPTYCH_MAX_GAP_MM}
        step={5}
        onChange={(g) => setGapMm(clampTriptychGap(g))}
      />

      <div className="vrl-mp-group">
        <div className="vrl-mp-label">{t('triptych.preview')}</div>
        <div className="vrl-tp-bars" data-testid="triptych-sketch">
          <svg width={200} height={100} aria-hidden="true">
            {bars.map((b, i) => (
              <rect key={i} x={b.x} y={b.y} width={Math.max(1, b.width)} height={b.height} />
            ))}
          </svg>
          <span className="vrl-mp-label">{t('triptych.partsWithGap', { count: parts, width: partWidth, gap: gapMm })}</span>
        </div>
      </div>

      <div className="vrl-mp-group">
        <div className="vrl-mp-label">{t('triptych.offsetLabel')}</div>
        <div className="vrl-tp-offsets">
          {offsets.map((o, i) => (
            <div key={i} title={t('triptych.offsetTooltip')}>
              <NumberField
                label={t('triptych.part', { n: i + 1 })}
                value={o}
                min={-TRIPTYCH_OFFSET_LIMIT_MM}
                max={TRIPTYCH_OFFSET_LIMIT_MM}
                step={TRIPTYCH_OFFSET_STEP_MM}
                onChange={(mm) => setOffset(i, mm)}
              />
            </div>
          ))}
        </div>
      </div>

      <div className="vrl-mp-group">
        <div className="vrl-mp-label">{t('triptych.exportFormat')}</div>
        <div className="vrl-mp-seg" role="group">
          {FORMATS.map(([f, label]) => (
            <button
              key={f}
              type="button"
              className="vrl-focus"
              aria-pressed={format === f}
              data-testid={`triptych-format-${f}`}
              onClick={() => setFormat(f)}
            >
              {label}
            </button>
          ))}
        </div>
        {format === 'jpeg' && (
          <label className="vrl-mp-group">
            <span className="vrl-mp-label">
              {t('triptych.quality')} {quality}%
            </span>
            <input
              type="range"
              className="vrl-tp-slider"
              min={80}
              max={100}
              step={1}
              value={quality}
              onChange={(e) => setQuality(Number(e.target.value))}
            />
          </label>
        )}
      </div>

      <button
        type="button"
        className="vrl-tp-export vrl-focus"
        data-testid="triptych-export"
        disabled={!info || running}
        onClick={() => void onExport()}
      >
        {running ? t('triptych.exporting') : t('triptych.exportButton')}
      </button>

      {results && (
        <div className="vrl-mp-result" data-testid="triptych-result">
          <div className="vrl-mp-result-head">{t('triptych.partsExported', { count: results.length })}</div>
          {results.map((r) => (
            <div key={r.outputPath} className="vrl-mp-result-file">
              {lastPathComponent(r.outputPath)}: {r.widthPx} x {r.heightPx} px -- {formatFileSize(r.fileSizeBytes)}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export default TriptychPanel;
