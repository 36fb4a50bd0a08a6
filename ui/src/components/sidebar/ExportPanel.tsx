// The sidebar's foot: output format and options, the export of the current work, the batch, their
// progress, result and cancel, and the print orientation settled before each of them.
import { useEffect, type CSSProperties, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useShallow } from 'zustand/react/shallow';
import { isEditableTarget, isModalOpen } from '../../actions/keyGuard';
import { isAnisotropic, rollWidthInUse } from '../../logic/orientation';
import { displayLength, displayUnitLabel, rollWidthWarning } from '../../logic/orientationChoice';
import { lastPathComponent } from '../../logic/fileNames';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import { useExportStore } from '../../stores/useExportStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { useImageStore } from '../../stores/useImageStore';
import type { ExportFormat, ExportResult } from '../../types/records';
import { PrintOrientationDialog } from '../dialogs/PrintOrientationDialog';
import { formatFileSize } from './formatFileSize';

const FORMATS: { value: ExportFormat; label: string }[] = [
  { value: 'tiff', label: 'TIFF' },
  { value: 'jpeg', label: 'JPEG' },
  { value: 'pdf', label: 'PDF' },
];

const KEYFRAMES = `
@keyframes vrl-shimmer { 0% { background-position: 200% 0; } 100% { background-position: -200% 0; } }
@keyframes vrl-export-spin { to { transform: rotate(360deg); } }
`;

function shortcutHint(): string {
  const mac = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform ?? '');
  return `(${mac ? '⌘' : 'Ctrl+'}E)`;
}

function Spinner() {
  return (
    <span
      aria-hidden="true"
      style={{
        display: 'inline-block',
        width: 11,
        height: 11,
        marginRight: 6,
        border: '2px solid rgba(255,255,255,0.35)',
        borderTopColor: '#fff',
        borderRadius: '50%',
        animation: 'vrl-export-spin 0.8s linear infinite',
        verticalAlign: '-1px',
      }}
    />
  );
}

/** A button whose accent fill shows how far the work has come. */
function ProgressButton({
  children,
  onClick,
  disabled,
  running,
  fraction,
  durationMs,
  idleBackground,
  shimmer,
  testId,
}: {
  children: ReactNode;
  onClick: () => void;
  disabled: boolean;
  running: boolean;
  fraction: number | null;
  durationMs: number;
  idleBackground?: string;
  shimmer?: boolean;
  testId: string;
}) {
  const fill = running ? (fraction === null ? 1 : Math.max(0, Math.min(1, fraction))) : 0;
  const base: CSSProperties = {
    position: 'relative',
    overflow: 'hidden',
    width: '100%',
    padding: '8px 10px',
    border: 'none',
    borderRadius: 6,
    color: '#fff',
    fontWeight: 600,
    cursor: disabled ? 'default' : 'pointer',
    background: running ? 'var(--vrl-bg-raised)' : (idleBackground ?? 'var(--vrl-accent)'),
    opacity: disabled && !running ? 0.5 : 1,
    marginTop: 6,
  };
  return (
    <button type="button" data-testid={testId} disabled={disabled} onClick={onClick} style={base} aria-busy={running}>
      {running && (
        <span
          aria-hidden="true"
          data-testid={`${testId}-fill`}
          data-fill={fill.toFixed(3)}
          style={{
            position: 'absolute',
            inset: 0,
            width: `${fill * 100}%`,
            transition: `width ${durationMs}ms ease`,
            background: shimmer
              ? 'linear-gradient(90deg, var(--vrl-accent) 0%, rgba(196,154,92,0.6) 50%, var(--vrl-accent) 100%)'
              : 'var(--vrl-accent)',
            backgroundSize: shimmer ? '200% 100%' : undefined,
            animation: shimmer ? 'vrl-shimmer 1.5s ease-in-out infinite' : undefined,
          }}
        />
      )}
      <span style={{ position: 'relative' }}>{children}</span>
    </button>
  );
}

function ResultLines({ result, testId }: { result: ExportResult; testId: string }) {
  return (
    <>
      {/* Which file was written: the shop exports many, one after another. */}
      <div
        data-testid={`${testId}-file`}
        title={result.outputPath}
        style={{ color: 'var(--vrl-text-primary)', overflowWrap: 'anywhere' }}
      >
        {lastPathComponent(result.outputPath)}
      </div>
      <div data-testid={`${testId}-size`}>
        {result.widthPx} x {result.heightPx} px
      </div>
      <div data-testid={`${testId}-format`}>
        {result.format} -- {formatFileSize(result.fileSizeBytes)}
      </div>
    </>
  );
}

const resultBox: CSSProperties = {
  marginTop: 6,
  padding: '6px 8px',
  borderRadius: 6,
  background: 'var(--vrl-bg-deep)',
  fontSize: '0.8rem',
  color: 'var(--vrl-text-secondary)',
};

export function ExportPanel() {
  const { t } = useTranslation();
  // Only what the panel shows: preview and quality replies do not redraw it.
  const canvas = useCanvasStore(
    useShallow((s) => ({
      config: s.config,
      units: s.units,
      calibrationProfiles: s.calibrationProfiles,
      activeCalibrationProfileId: s.activeCalibrationProfileId,
      exportFormat: s.exportFormat,
      setExportFormat: s.setExportFormat,
      tiffCompression: s.tiffCompression,
      setTiffCompression: s.setTiffCompression,
      jpegQuality: s.jpegQuality,
      setJpegQuality: s.setJpegQuality,
      backsideConfig: s.backsideConfig,
      selectedLogoProfile: s.selectedLogoProfile,
      multiPanelEnabled: s.multiPanelEnabled,
      multiPanelConfig: s.multiPanelConfig,
      panelArrangement: s.panelArrangement,
    })),
  );
  const info = useImageStore((s) => s.info);
  // The strip's count and canvas settings, not its entries: a thumbnail that arrives leaves the panel as it is.
  const imageCount = useFilmstripStore((s) => s.images.length);
  const stripConfigs = useFilmstripStore(
    useShallow((s) => (s.images.length > 1 ? s.images.map((img) => img.settings?.config ?? null) : [])),
  );
  const selectedIds = useFilmstripStore((s) => s.selectedIds);
  const isExportingAll = useFilmstripStore((s) => s.isExportingAll);
  const collageItems = useCollageStore((s) => s.items);
  const ex = useExportStore();

  const mode = window.__vrlAppMode ?? 'single';
  const collage = mode === 'collage';
  const multiPanel = !collage && canvas.multiPanelEnabled;
  // Registered on every render, so Ctrl+E and the menu always reach the current work.
  window.__vrlExport = collage ? () => void ex.exportCollage() : multiPanel ? () => void ex.exportMultiPanel() : () => void ex.exportSingle();

  useEffect(() => {
    let off: (() => void) | null = null;
    let gone = false;
    void useExportStore
      .getState()
      .listenToProgress()
      .then((u) => {
        if (gone) u();
        else off = u;
      });
    return () => {
      gone = true;
      off?.();
    };
  }, []);

  const cancellable = ex.singleRunning || ex.multiPanelRunning || isExportingAll;
  useEffect(() => {
    if (!cancellable) return;
    // Escape belongs to the running export while it runs: no other handler of the page sees it.
    const onKey = (e: KeyboardEvent) => {
      // A page dialog in front and a field being edited keep their own Escape.
      if (e.key !== 'Escape' || isModalOpen() || isEditableTarget(e.target)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!useExportStore.getState().cancelling) void useExportStore.getState().cancelExport();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [cancellable]);

  const profile = canvas.calibrationProfiles.find((p) => p.id === canvas.activeCalibrationProfileId) ?? null;
  const roll = rollWidthInUse(ex.rollWidthOverride, profile);
  const unit = displayUnitLabel(canvas.units);
  const warning = rollWidthWarning(
    profile,
    roll,
    canvas.config,
    stripConfigs,
  );
  const pill = profile && isAnisotropic(profile) && profile.defaultOrientation ? profile.defaultOrientation : null;
  const batchCount = selectedIds.size > 0 ? selectedIds.size : imageCount;
  const panelCount = canvas.multiPanelConfig.panels.length;

  let mainButton: ReactNode;
  if (collage) {
    mainButton = (
      <>
        <ProgressButton
          testId="export-collage"
          onClick={() => void ex.exportCollage()}
          disabled={ex.collageRunning || collageItems.length === 0}
          running={ex.collageRunning}
          fraction={null}
          durationMs={300}
          shimmer
        >
          {ex.collageRunning ? (
            <>
              <Spinner />
              {t('export.exporting')}
            </>
          ) : (
            `${t('collage.exportCollage')} ${shortcutHint()}`
          )}
        </ProgressButton>
        {ex.collageResult && (
          <div style={resultBox} data-testid="export-result" data-output-path={ex.collageResult.outputPath}>
            <div style={{ color: 'var(--vrl-green)', fontWeight: 600 }}>{t('export.success')}</div>
            <ResultLines result={ex.collageResult} testId="export-result" />
          </div>
        )}
      </>
    );
  } else if (multiPanel) {
    const p = ex.multiPanelProgress;
    mainButton = (
      <ProgressButton
        testId="export-multipanel"
        onClick={() => void ex.exportMultiPanel()}
        disabled={!info || !canvas.panelArrangement || ex.multiPanelRunning || panelCount < 2}
        running={ex.multiPanelRunning}
        fraction={p && p.total > 0 ? p.panel / p.total : null}
        durationMs={300}
      >
        {ex.multiPanelRunning && p ? (
          <>
            <Spinner />
            {p.panel}/{p.total}
          </>
        ) : (
          `${t('multipanel.exportAllPanels')} (${panelCount})`
        )}
      </ProgressButton>
    );
  } else {
    const p = ex.exportProgress;
    const r = ex.singleResult;
    mainButton = (
      <>
        <ProgressButton
          testId="export-single"
          onClick={() => void ex.exportSingle()}
          disabled={!info || ex.singleRunning}
          running={ex.singleRunning}
          fraction={p && p.totalSteps > 0 ? p.step / p.totalSteps : null}
          durationMs={400}
        >
          {ex.singleRunning && p ? (
            <>
              <Spinner />
              {p.label}
            </>
          ) : (
            `${t('export.export')} ${shortcutHint()}`
          )}
        </ProgressButton>
        {r && (
          <div style={resultBox} data-testid="export-result" data-output-path={r.main.outputPath}>
            <div style={{ color: 'var(--vrl-green)', fontWeight: 600 }}>{t('export.success')}</div>
            <ResultLines result={r.main} testId="export-result" />
            {r.backside && (
              <div style={{ borderTop: '1px solid var(--vrl-border-subtle)', marginTop: 4, paddingTop: 4 }}>
                <div>{t('export.backside')}</div>
                <div>
                  {r.backside.widthPx} x {r.backside.heightPx} px
                </div>
                <div>{lastPathComponent(r.backside.outputPath.replace(/\\/g, '/'))}</div>
              </div>
            )}
          </div>
        )}
      </>
    );
  }

  const bp = ex.batchProgress;
  return (
    <div className="vrl-export-panel" data-testid="export-panel" style={{ padding: '8px 10px' }}>
      <style>{KEYFRAMES}</style>
      {warning && (
        <div
          role="note"
          data-testid="roll-width-warning"
          style={{
            borderLeft: '3px solid #e57373',
            padding: '4px 8px',
            marginBottom: 6,
            fontSize: '0.8rem',
            background: 'var(--vrl-bg-deep)',
          }}
        >
          <span aria-hidden="true">⚠ </span>
          {warning.kind === 'batch'
            ? t('calibration.rollWidthOverflowHintBatch', {
                count: warning.count,
                roll: displayLength(warning.rollMm, canvas.units),
                unit,
              })
            : t('calibration.rollWidthOverflowHint', {
                w: displayLength(warning.widthMm, canvas.units),
                h: displayLength(warning.heightMm, canvas.units),
                roll: displayLength(warning.rollMm, canvas.units),
                unit,
              })}
        </div>
      )}
      {pill && (
        <button
          type="button"
          data-testid="orientation-pill"
          title={t('printOrientation.title')}
          onClick={() => void ex.editDefaultOrientation()}
          style={{
            display: 'inline-block',
            marginBottom: 6,
            padding: '2px 10px',
            borderRadius: 999,
            border: '1px solid var(--vrl-border)',
            background: 'var(--vrl-bg-surface)',
            color: 'var(--vrl-text-secondary)',
            fontSize: '0.75rem',
            cursor: 'pointer',
          }}
        >
          {t('printOrientation.pillLabel', {
            orientation: t(`calibration.orientationDefault_${pill}`),
          })}
        </button>
      )}
      <div style={{ fontSize: '0.8rem', color: 'var(--vrl-text-muted)', marginBottom: 3 }}>Format</div>
      <div role="group" data-testid="export-format" style={{ display: 'flex', gap: 2, padding: 2, borderRadius: 6, background: 'var(--vrl-bg-deep)' }}>
        {FORMATS.map((f) => (
          <button
            key={f.value}
            type="button"
            aria-pressed={canvas.exportFormat === f.value}
            data-value={f.value}
            onClick={() => canvas.setExportFormat(f.value)}
            style={{
              flex: 1,
              padding: '4px 6px',
              border: 'none',
              borderRadius: 4,
              cursor: 'pointer',
              fontSize: '0.8rem',
              background: canvas.exportFormat === f.value ? 'var(--vrl-bg-surface)' : 'transparent',
              color: canvas.exportFormat === f.value ? 'var(--vrl-text-primary)' : 'var(--vrl-text-muted)',
              boxShadow: canvas.exportFormat === f.value ? '0 1px 3px rgba(0,0,0,0.3)' : 'none',
            }}
          >
            {f.label}
          </button>
        ))}
      </div>
      {canvas.exportFormat === 'tiff' && (
        <label
          title={t('export.tiffCompressionHint')}
          style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 6, fontSize: '0.85rem', cursor: 'pointer' }}
        >
          <button
            type="button"
            role="switch"
            aria-checked={canvas.tiffCompression}
            data-testid="tiff-compression"
            onClick={() => canvas.setTiffCompression(!canvas.tiffCompression)}
            style={{
              width: 30,
              height: 16,
              borderRadius: 8,
              border: 'none',
              position: 'relative',
              cursor: 'pointer',
              background: canvas.tiffCompression ? 'var(--vrl-accent)' : 'var(--vrl-border)',
            }}
          >
            <span
              style={{
                position: 'absolute',
                top: 2,
                left: canvas.tiffCompression ? 16 : 2,
                width: 12,
                height: 12,
                borderRadius: '50%',
                background: '#fff',
                transition: 'left 150ms',
              }}
            />
          </button>
          {t('export.tiffCompressionLabel')}
        </label>
      )}
      {canvas.exportFormat === 'jpeg' && (
        <div style={{ marginTop: 6, fontSize: '0.85rem' }}>
          <div style={{ display: 'flex', justifyContent: 'space-between' }}>
            <span>{t('export.quality')}</span>
            <span data-testid="jpeg-quality-value">{canvas.jpegQuality}%</span>
          </div>
          <input
            type="range"
            min={80}
            max={100}
            step={1}
            value={canvas.jpegQuality}
            data-testid="jpeg-quality"
            aria-label={t('export.quality')}
            onChange={(e) => canvas.setJpegQuality(Number(e.target.value))}
            style={{ width: '100%' }}
          />
        </div>
      )}
      {canvas.backsideConfig.enabled && (
        <div style={{ marginTop: 6, fontSize: '0.8rem', color: 'var(--vrl-text-muted)' }}>
          {t('export.backsideIncluded')}
          {canvas.selectedLogoProfile ? ` (${canvas.selectedLogoProfile.name})` : ''}
        </div>
      )}
      {mainButton}
      {imageCount > 1 && !canvas.multiPanelEnabled && !collage && (
        <ProgressButton
          testId="export-batch"
          onClick={() => void ex.exportBatch()}
          disabled={isExportingAll || ex.singleRunning}
          running={isExportingAll}
          fraction={bp && bp.total > 0 ? bp.current / bp.total : null}
          durationMs={300}
          idleBackground="#a07a48"
        >
          {isExportingAll && bp ? (
            <>
              <Spinner />
              {bp.current}/{bp.total}
            </>
          ) : (
            t('batch.process', { count: batchCount })
          )}
        </ProgressButton>
      )}
      {ex.exportError && ex.exportError.work === (collage ? 'collage' : multiPanel ? 'multiPanel' : 'single') && (
        <div
          role="alert"
          data-testid="export-error"
          style={{
            ...resultBox,
            borderLeft: '3px solid var(--vrl-red)',
            color: 'var(--vrl-text-primary)',
            whiteSpace: 'pre-line',
            overflowWrap: 'anywhere',
          }}
        >
          {t(ex.exportError.key, ex.exportError.values)}
        </div>
      )}
      {cancellable && (
        <button
          type="button"
          data-testid="export-cancel"
          disabled={ex.cancelling}
          onClick={() => void ex.cancelExport()}
          style={{
            width: '100%',
            marginTop: 6,
            padding: '6px 10px',
            borderRadius: 6,
            border: '1px solid var(--vrl-border)',
            background: 'transparent',
            color: 'var(--vrl-text-secondary)',
            cursor: ex.cancelling ? 'default' : 'pointer',
          }}
        >
          {ex.cancelling ? t('export.cancelling') : `${t('export.cancel')} (Esc)`}
        </button>
      )}
      {ex.request && (
        <PrintOrientationDialog
          open
          profile={profile}
          printWidthMm={ex.request.printWidthMm}
          printHeightMm={ex.request.printHeightMm}
          rollWidthLimitMm={roll}
          initialOrientation={ex.request.initialOrientations[0] ?? null}
          initialPersist={ex.request.persistDefault}
          recommendation={ex.request.recommendation}
          unitLabel={unit}
          toDisplay={(mm: number) => displayLength(mm, canvas.units)}
          batch={ex.request.batch}
          batchImages={ex.request.batchImages}
          batchThumbnails={ex.request.batchThumbnails}
          initialOrientations={ex.request.initialOrientations}
          initialFocusedIndex={ex.request.initialFocusedIndex}
          onFocusedIndexChange={ex.setFocusedIndex}
          onRollWidthOverride={ex.setRollWidthOverride}
          onCommit={({ orientations, persist }) => void ex.commitOrientations(orientations, persist)}
          onCancel={ex.cancelOrientations}
        />
      )}
    </div>
  );
}
