// A small printer with the print coming out of it, lying lengthwise or turned by 90°.
import { useId } from 'react';
import { useTranslation } from 'react-i18next';

export interface OrientationPictureProps {
  printWidthMm: number;
  printHeightMm: number;
  rotated: boolean;
  rotationLabel: string;
  active: boolean;
  imageUrl?: string | null;
  rollWidthMm?: number | null;
}

const PAPER_X = 22;
const PAPER_W = 156;
const MAX_H = 77;

/** The print's rectangle on the paper: drawn to the roll's scale only when it overflows the roll. */
export function pictureRect(w: number, h: number, rotated: boolean, roll: number | null | undefined) {
  const a = w / h;
  const shown = rotated ? 1 / a : a;
  const across = rotated ? h : w;
  const overflow = !!roll && roll > 0 && across > roll;
  let width: number;
  let height: number;
  if (overflow) {
    const s = PAPER_W / roll!;
    width = across * s;
    height = (rotated ? w : h) * s;
    if (height > MAX_H) {
      width *= MAX_H / height;
      height = MAX_H;
    }
  } else {
    width = 138;
    height = 138 / shown;
    if (height > MAX_H) {
      height = MAX_H;
      width = MAX_H * shown;
    }
  }
  return { x: PAPER_X + (PAPER_W - width) / 2, y: 95 + (95 - height) / 2, width, height, overflow };
}

export function OrientationPicture({
  printWidthMm,
  printHeightMm,
  rotated,
  rotationLabel,
  active,
  imageUrl,
  rollWidthMm,
}: OrientationPictureProps) {
  const { t } = useTranslation();
  const clip = useId();
  const r = pictureRect(printWidthMm, printHeightMm, rotated, rollWidthMm);
  const cx = r.x + r.width / 2;
  const cy = r.y + r.height / 2;
  const outline = active ? '#c49a5c' : '#8b8b8b';
  // The unturned box: turned about the centre, it covers the rectangle.
  const bw = rotated ? r.height : r.width;
  const bh = rotated ? r.width : r.height;
  const bx = cx - bw / 2;
  const by = cy - bh / 2;
  const turn = rotated ? `rotate(90 ${cx} ${cy})` : undefined;
  const mountain = [
    [0.1, 0.85],
    [0.4, 0.45],
    [0.6, 0.65],
    [0.75, 0.5],
    [0.9, 0.85],
  ]
    .map(([fx, fy]) => `${bx + fx * bw},${by + fy * bh}`)
    .join(' ');
  return (
    <svg
      viewBox="0 0 200 220"
      width="100%"
      style={{ maxWidth: 200, display: 'block', margin: '0 auto' }}
      role="img"
      aria-label={rotated ? t('printOrientation.pictureRotated') : t('printOrientation.pictureStandard')}
      data-testid={rotated ? 'orientation-picture-rotated' : 'orientation-picture-standard'}
    >
      <rect x={14} y={14} width={172} height={60} rx={4} fill="#e8e8ec" stroke="#9a9a9a" strokeWidth={1.6} />
      <rect x={22} y={28} width={156} height={22} rx={4} fill="#d4d4d8" stroke="#9a9a9a" strokeWidth={1.2} />
      <circle cx={22} cy={39} r={6} fill="#9a9a9a" />
      <circle cx={178} cy={39} r={6} fill="#9a9a9a" />
      <rect x={148} y={56} width={32} height={14} rx={2} fill="#d4d4d8" stroke="#9a9a9a" />
      {[156, 164, 172].map((x) => (
        <circle key={x} cx={x} cy={63} r={2} fill="#3b3b3f" />
      ))}
      <rect x={14} y={74} width={172} height={6} fill="#3b3b3f" />
      <rect x={22} y={80} width={156} height={115} fill="#fafafa" stroke="#cfcfcf" strokeWidth={1} />
      {imageUrl ? (
        <>
          <clipPath id={clip}>
            <rect x={r.x} y={r.y} width={r.width} height={r.height} />
          </clipPath>
          <g clipPath={`url(#${clip})`}>
            <image href={imageUrl} x={bx} y={by} width={bw} height={bh} preserveAspectRatio="xMidYMid slice" transform={turn} />
          </g>
        </>
      ) : (
        <g transform={turn}>
          <rect x={bx} y={by} width={bw} height={bh} fill={active ? '#c49a5c' : '#a8a8a8'} opacity={0.85} />
          <circle cx={bx + 0.22 * bw} cy={by + 0.32 * bh} r={0.08 * Math.min(bw, bh)} fill="#fff8e7" />
          <polyline points={mountain} fill="none" stroke="#ffffff" strokeOpacity={0.7} strokeWidth={1.4} />
        </g>
      )}
      <rect x={r.x} y={r.y} width={r.width} height={r.height} fill="none" stroke={outline} strokeWidth={1.4} />
      {r.overflow && (
        <g stroke="#e57373" strokeWidth={2} data-testid="roll-overflow-marks">
          <line x1={22} y1={80} x2={22} y2={195} />
          <line x1={178} y1={80} x2={178} y2={195} />
        </g>
      )}
      <line x1={190} y1={100} x2={190} y2={180} stroke="#3b3b3f" strokeWidth={1.4} />
      <polyline points="186,176 190,184 194,176" fill="none" stroke="#3b3b3f" strokeWidth={1.4} />
      <rect x={76} y={200} width={48} height={14} rx={3} fill="#3b3b3f" />
      <text x={100} y={210} textAnchor="middle" fontSize={10} fontWeight={600} fill="#ffffff">
        {rotationLabel}
      </text>
    </svg>
  );
}
