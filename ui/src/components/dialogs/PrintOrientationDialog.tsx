// Lengthwise or crosswise on the roll: two option cards for the focused image, for a batch the
// roll plan beside them, the roll width in use and whether to remember the choice.
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  planForChosenOrientations,
  recommendOrientation,
  type OrientationRecommendation,
  type PrintSize,
} from '../../logic/orientation';
import { factorPercent, parseRollWidthInput } from '../../logic/orientationChoice';
import type { BatchHeader } from '../../stores/useExportStore';
import type { CalibrationProfile, PrintOrientation } from '../../types/records';
import { DialogFrame } from './DialogFrame';
import { OrientationPicture } from './OrientationPicture';
import { RollPlanView } from './RollPlanView';

export interface PrintOrientationDialogProps {
  open: boolean;
  profile: CalibrationProfile | null;
  printWidthMm: number;
  printHeightMm: number;
  rollWidthLimitMm: number | null;
  initialOrientation: PrintOrientation | null;
  initialPersist: boolean;
  recommendation: OrientationRecommendation | null;
  unitLabel: string;
  toDisplay: (mm: number) => string;
  batch: BatchHeader | null;
  batchImages: PrintSize[];
  batchThumbnails: (string | null)[];
  initialOrientations: PrintOrientation[];
  initialFocusedIndex: number;
  onFocusedIndexChange: (index: number) => void;
  onRollWidthOverride: (mm: number | null) => void;
  onCommit: (outcome: { orientations: PrintOrientation[]; persist: boolean }) => void;
  onCancel: () => void;
}

export function PrintOrientationDialog(props: PrintOrientationDialogProps) {
  if (!props.open) return null;
  // Mounted per opening: the choices, focus, checkbox and editor start afresh each time.
  return <OpenDialog {...props} />;
}

const flip = (o: PrintOrientation): PrintOrientation => (o === 'lengthwise' ? 'crosswise' : 'lengthwise');

function OpenDialog({
  profile,
  printWidthMm,
  printHeightMm,
  rollWidthLimitMm,
  initialOrientation,
  initialPersist,
  recommendation,
  unitLabel,
  toDisplay,
  batch,
  batchImages,
  batchThumbnails,
  initialOrientations,
  initialFocusedIndex,
  onFocusedIndexChange,
  onRollWidthOverride,
  onCommit,
  onCancel,
}: PrintOrientationDialogProps) {
  const { t } = useTranslation();
  const fallback = (): PrintOrientation[] => {
    if (initialOrientations.length > 0) return [...initialOrientations];
    const rec = recommendation?.recommended;
    return [profile?.defaultOrientation ?? (rec && rec !== 'none' ? rec : (initialOrientation ?? 'lengthwise'))];
  };
  const [orientations, setOrientations] = useState<PrintOrientation[]>(fallback);
  const [focused, setFocused] = useState(initialFocusedIndex || 0);
  const [persist, setPersist] = useState(initialPersist);
  const [hovered, setHovered] = useState<number | null>(null);
  const [editing, setEditing] = useState(false);
  const [rollText, setRollText] = useState('');

  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => setOrientations(fallback()), [initialOrientations]);
  useEffect(() => setEditing(false), [batch?.index, batch?.total]);

  const multiImage = batchImages.length > 1;
  const roll = rollWidthLimitMm !== null && rollWidthLimitMm > 0 ? rollWidthLimitMm : null;
  const showPlan = multiImage && roll !== null;
  const fl = profile?.factorLength ?? 1;
  const fw = profile?.factorWidth ?? 1;

  const plan = useMemo(
    () => (showPlan ? planForChosenOrientations(batchImages, orientations, profile, roll) : null),
    [showPlan, batchImages, orientations, profile, roll],
  );

  const size = multiImage ? (batchImages[focused] ?? batchImages[0]) : { widthMm: printWidthMm, heightMm: printHeightMm };
  const W = size.widthMm;
  const H = size.heightMm;
  const shown: OrientationRecommendation =
    (multiImage && plan ? plan.perImage[focused] : null) ?? recommendation ?? recommendOrientation(W, H, profile, roll);
  const current = orientations[multiImage ? focused : 0] ?? 'lengthwise';

  const focus = (i: number) => {
    setFocused(i);
    onFocusedIndexChange(i);
  };
  const choose = (index: number, o: PrintOrientation) =>
    setOrientations((list) => list.map((x, i) => (i === index ? o : x)));
  const step = (by: number) => focus((focused + by + batchImages.length) % batchImages.length);

  const applyRoll = () => {
    const parsed = parseRollWidthInput(rollText);
    if (parsed.kind === 'set') onRollWidthOverride(parsed.mm);
    else if (parsed.kind === 'clear') onRollWidthOverride(null);
    setEditing(false);
  };

  const card = (o: PrintOrientation) => {
    const lengthwise = o === 'lengthwise';
    const length = lengthwise ? H * fl : W * fl;
    const width = lengthwise ? W * fw : H * fw;
    const disabled = roll !== null && width > roll;
    const selected = current === o;
    const n = lengthwise ? 1 : 2;
    const lengthPct = factorPercent(fl);
    const widthPct = factorPercent(fw);
    const feed = lengthwise ? shown.feedLengthLengthwiseMm : shown.feedLengthCrosswiseMm;
    const across = lengthwise ? shown.acrossRollLengthwiseMm : shown.acrossRollCrosswiseMm;
    return (
      <div
        key={o}
        role="radio"
        aria-checked={selected}
        aria-disabled={disabled}
        tabIndex={disabled ? -1 : 0}
        data-testid={`orientation-card-${o}`}
        onClick={() => !disabled && choose(multiImage ? focused : 0, o)}
        onKeyDown={(e) => {
          if (!disabled && (e.key === ' ' || e.key === 'Enter')) {
            e.preventDefault();
            choose(multiImage ? focused : 0, o);
          }
        }}
        style={{
          flex: 1,
          minWidth: 0,
          padding: 12,
          borderRadius: 8,
          border: `2px solid ${selected ? 'var(--vrl-accent)' : 'var(--vrl-border-subtle)'}`,
          background: selected ? 'var(--vrl-bg-surface)' : 'var(--vrl-bg-deep)',
          opacity: disabled ? 0.55 : 1,
          cursor: disabled ? 'default' : 'pointer',
          fontSize: '0.8rem',
        }}
      >
        <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
          <span style={{ color: 'var(--vrl-text-muted)' }}>{t(`printOrientation.option${n}Title`)}</span>
          {shown.recommended === o && !disabled && (
            <span
              data-testid="recommended-badge"
              title={shown.reason === 'isotropic' ? undefined : t(`printOrientation.recommendReason_${shown.reason}`)}
              style={{
                padding: '1px 8px',
                borderRadius: 999,
                background: 'var(--vrl-accent)',
                color: '#fff',
                fontSize: '0.7rem',
                fontWeight: 600,
              }}
            >
              {t('printOrientation.recommendedBadge')}
            </span>
          )}
        </div>
        <div style={{ fontWeight: 600, fontSize: '0.95rem', margin: '4px 0' }}>{t(`printOrientation.option${n}Heading`)}</div>
        <OrientationPicture
          printWidthMm={W}
          printHeightMm={H}
          rotated={!lengthwise}
          rotationLabel={t(`printOrientation.option${n}RotationLabel`)}
          active={selected}
          imageUrl={batch?.thumbnailUrl ?? null}
          rollWidthMm={roll}
        />
        <div style={{ marginTop: 4 }}>{t(`printOrientation.option${n}Direction`)}</div>
        <div data-testid={`printed-size-${o}`}>
          {t('printOrientation.printedSize', { l: toDisplay(length), w: toDisplay(width), unit: unitLabel })}
        </div>
        <div style={{ color: 'var(--vrl-text-muted)' }}>
          {t('printOrientation.appliedFactors', lengthwise ? { h: widthPct, v: lengthPct } : { h: lengthPct, v: widthPct })}
        </div>
        <div style={{ color: 'var(--vrl-text-muted)' }}>
          {t('printOrientation.feedLengthEstimate', {
            feed: toDisplay(feed ?? length),
            unit: unitLabel,
            utilization: roll !== null ? Math.min(100, Math.round((across / roll) * 100)) : '–',
          })}
        </div>
        {disabled && (
          <div style={{ color: '#e57373', fontWeight: 600 }} data-testid={`exceeds-${o}`}>
            {shown.reason === 'neitherFits' ? t('printOrientation.exceedsRollWidthBoth') : t('printOrientation.exceedsRollWidth')}
          </div>
        )}
        <div style={{ marginTop: 4, color: 'var(--vrl-text-muted)', fontSize: '0.75rem' }}>{t(`printOrientation.option${n}Hint`)}</div>
      </div>
    );
  };

  const smallButton = {
    padding: '2px 8px',
    borderRadius: 4,
    border: '1px solid var(--vrl-border)',
    background: 'var(--vrl-bg-surface)',
    color: 'var(--vrl-text-primary)',
    cursor: 'pointer',
  };

  return (
    <DialogFrame
      open
      onClose={onCancel}
      label={t('printOrientation.title')}
      zIndex={120}
      dim="rgba(0, 0, 0, 0.55)"
      testId="print-orientation-dialog"
      cardStyle={{
        width: showPlan ? 920 : 640,
        maxWidth: '96vw',
        maxHeight: '94vh',
        overflowY: 'auto',
        padding: 16,
        background: 'var(--vrl-bg-raised)',
        borderRadius: 10,
        color: 'var(--vrl-text-primary)',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <h2 style={{ margin: 0, fontSize: '1.1rem', flex: 'none' }}>{t('printOrientation.title')}</h2>
        {batch && (
          <span
            data-testid="batch-counter"
            style={{ padding: '1px 8px', borderRadius: 999, background: 'var(--vrl-bg-deep)', fontSize: '0.75rem' }}
          >
            {t('printOrientation.batchCounter', { current: batch.index, total: batch.total })}
          </span>
        )}
        {multiImage && (
          <>
            <button type="button" style={smallButton} aria-label={t('printOrientation.previousImage')} onClick={() => step(-1)}>
              ←
            </button>
            <button type="button" style={smallButton} aria-label={t('printOrientation.nextImage')} onClick={() => step(1)}>
              →
            </button>
            <button
              type="button"
              style={smallButton}
              title={t('printOrientation.applyCurrentToAllTooltip')}
              data-testid="apply-to-all"
              onClick={() => setOrientations((list) => list.map(() => current))}
            >
              {t('printOrientation.applyCurrentToAll')}
            </button>
          </>
        )}
        <span style={{ flex: 1 }} />
        <button type="button" style={smallButton} onClick={onCancel} aria-label={t('printOrientation.close')}>
          {t('printOrientation.close')}
        </button>
      </div>
      <div style={{ fontSize: '0.8rem', color: 'var(--vrl-text-secondary)', marginTop: 4 }}>
        {t('printOrientation.subtitle', { profile: profile?.name ?? '', length: factorPercent(fl), width: factorPercent(fw) })}
      </div>
      {batch && (
        <div style={{ fontSize: '0.8rem', marginTop: 2 }} data-testid="batch-file-name">
          {batch.fileName}
        </div>
      )}
      <div style={{ fontSize: '0.8rem', marginTop: 4, display: 'flex', alignItems: 'center', gap: 6 }} data-testid="roll-width-line">
        <span>{t('printOrientation.rollWidthOverrideLabel')}:</span>
        {editing ? (
          <>
            <input
              type="number"
              step={1}
              min={200}
              max={2500}
              autoFocus
              value={rollText}
              data-testid="roll-width-input"
              placeholder={roll !== null ? String(roll) : t('printOrientation.rollWidthOverridePlaceholder')}
              onChange={(e) => setRollText(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  applyRoll();
                }
              }}
              style={{ width: 80 }}
            />
            <span>mm</span>
            <button type="button" style={smallButton} aria-label={t('printOrientation.confirmRollWidth')} onClick={applyRoll}>
              ✓
            </button>
            <button type="button" style={smallButton} aria-label={t('printOrientation.discardRollWidth')} onClick={() => setEditing(false)}>
              ✕
            </button>
          </>
        ) : (
          <>
            <span data-testid="roll-width-value">{roll !== null ? `${roll} mm` : '—'}</span>
            <button
              type="button"
              data-testid="roll-width-edit"
              onClick={() => {
                setRollText(roll !== null ? String(roll) : '');
                setEditing(true);
              }}
              style={{ background: 'none', border: 'none', color: 'var(--vrl-accent)', cursor: 'pointer', padding: 0 }}
            >
              {t('printOrientation.rollWidthOverrideEdit')}
            </button>
          </>
        )}
      </div>
      <div style={{ display: 'flex', gap: 12, marginTop: 12, alignItems: 'flex-start' }}>
        <div role="radiogroup" aria-label={t('printOrientation.title')} style={{ display: 'flex', gap: 12, flex: 1, minWidth: 0 }}>
          {card('lengthwise')}
          {card('crosswise')}
        </div>
        {showPlan && plan && roll !== null && (
          <RollPlanView
            plan={plan}
            currentIndex={focused}
            rollWidthMm={roll}
            thumbnails={batchThumbnails}
            hoveredIdx={hovered}
            orientations={orientations}
            onHoverChange={setHovered}
            toDisplay={toDisplay}
            unitLabel={unitLabel}
            onJumpToImage={(i) => {
              focus(i);
              setOrientations((list) => list.map((x, j) => (j === i ? flip(x) : x)));
            }}
          />
        )}
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 14 }}>
        {!multiImage && (
          <label style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: '0.85rem', cursor: 'pointer' }}>
            <input
              type="checkbox"
              checked={persist}
              data-testid="remember-for-profile"
              onChange={(e) => setPersist(e.target.checked)}
            />
            {t('printOrientation.rememberForProfile')}
          </label>
        )}
        <span style={{ flex: 1 }} />
        <button type="button" style={{ ...smallButton, padding: '6px 14px' }} onClick={onCancel} data-testid="orientation-cancel">
          {t('printOrientation.cancel')}
        </button>
        <button
          type="button"
          data-testid="orientation-start"
          onClick={() => onCommit({ orientations: [...orientations], persist: !multiImage && persist })}
          style={{
            padding: '6px 14px',
            borderRadius: 4,
            border: 'none',
            background: 'var(--vrl-accent)',
            color: '#fff',
            fontWeight: 600,
            cursor: 'pointer',
          }}
        >
          {t('printOrientation.startExport')}
        </button>
      </div>
    </DialogFrame>
  );
}
