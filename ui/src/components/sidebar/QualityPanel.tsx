// Print quality: the resolution the export will reach and what the size asks of the image.
import { useTranslation } from 'react-i18next';
import { centeredCrop } from '../../logic/crop';
import { qualityRating, ratingLabelKey, ratingTextColor } from '../../logic/rating';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { Row, muted } from './panelKit';

interface FrameDpi {
  id: string;
  zIndex: number;
  dpi: number;
}

function CollageQuality() {
  const { t } = useTranslation();
  const items = useCollageStore((s) => s.items);
  const images = useFilmstripStore((s) => s.images);
  const config = useCanvasStore((s) => s.config);
  const frames: FrameDpi[] = [];
  for (const item of items) {
    if (!item.imageId) continue;
    const img = images.find((i) => i.id === item.imageId);
    if (!img?.info) continue;
    const usableW = item.cropRect?.width ?? img.info.width;
    const usableH = item.cropRect?.height ?? img.info.height;
    if (item.widthMm <= 0 || item.heightMm <= 0) continue;
    const fitted = centeredCrop(usableW, usableH, item.widthMm / item.heightMm);
    const dpi = Math.round(
      Math.min(fitted.width / (item.widthMm / 25.4), fitted.height / (item.heightMm / 25.4)),
    );
    frames.push({ id: item.id, zIndex: item.zIndex, dpi });
  }
  if (frames.length === 0) return <div style={muted}>{t('common.insertImages')}</div>;
  const lo = Math.min(...frames.map((f) => f.dpi));
  const hi = Math.max(...frames.map((f) => f.dpi));
  const rating = qualityRating(lo);
  return (
    <div data-testid="quality-panel">
      <div style={{ fontSize: '1.3rem', fontWeight: 600, color: ratingTextColor(rating) }}>
        {lo === hi ? `${lo} DPI` : `${lo}–${hi} DPI`}
      </div>
      <div style={muted}>
        {t('quality.imageCount', { count: frames.length })} · <span style={{ color: ratingTextColor(rating) }}>{t(ratingLabelKey(rating))}</span>
      </div>
      {frames.map((f) => (
        <Row key={f.id} label={t('quality.frame', { index: f.zIndex + 1 })}>
          <span style={{ color: ratingTextColor(qualityRating(f.dpi)) }}>{`${f.dpi} DPI`}</span>
        </Row>
      ))}
      <Row label={t('common.outputAt300')}>
        {`${Math.round((config.widthMm / 25.4) * 300)} × ${Math.round((config.heightMm / 25.4) * 300)} px`}
      </Row>
    </div>
  );
}

export function QualityPanel() {
  const { t } = useTranslation();
  const report = useCanvasStore((s) => s.qualityReport);
  if ((window.__vrlAppMode ?? 'single') === 'collage') return <CollageQuality />;
  if (!report) return <div style={muted}>{t('common.loadImageFirst')}</div>;
  const rating = qualityRating(report.actualExportDpi);
  const percent = report.scaleFactor === null ? null : Math.round(report.scaleFactor * 100);
  let scale = '–';
  if (percent !== null) {
    if (percent === 100) scale = '100%';
    else scale = `${percent}% ${t(report.scaleFactor! < 1 ? 'common.reduction' : 'common.enlargement')}`;
  }
  const maxSize =
    report.maxWidthAt150dpiMm === null || report.maxHeightAt150dpiMm === null
      ? '–'
      : `${Math.round(report.maxWidthAt150dpiMm / 10)} × ${Math.round(report.maxHeightAt150dpiMm / 10)} cm`;
  return (
    <div data-testid="quality-panel" style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
      <div
        data-testid="quality-rating"
        style={{ padding: 8, borderRadius: 4, background: rating.bg, borderLeft: `3px solid ${rating.color}` }}
      >
        <div style={muted}>{t('quality.targetResolution')}</div>
        <div style={{ fontSize: '1.3rem', fontWeight: 600, color: ratingTextColor(rating) }} data-testid="quality-dpi">
          {`${Math.round(report.actualExportDpi)} DPI`}
        </div>
        <div style={{ color: ratingTextColor(rating) }}>{t(ratingLabelKey(rating))}</div>
      </div>
      <Row label={t('quality.targetSize')}>{`${report.targetWidthPx} × ${report.targetHeightPx} px`}</Row>
      <Row label={t('quality.scaleFactor')}>{scale}</Row>
      <Row label={t('quality.maxSizeAt150')}>{maxSize}</Row>
      {report.warnings.map((w, i) => (
        <div key={i} style={{ color: 'var(--vrl-rating-critical, var(--vrl-yellow))', fontSize: '0.85rem', display: 'flex', gap: 6 }}>
          <span aria-hidden>!</span>
          <span>{w}</span>
        </div>
      ))}
    </div>
  );
}
