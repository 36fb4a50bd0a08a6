// The batch laid out on the roll: strips across its width, each image in its orientation; an
// image that would also fit the other way round is turned by a click.
import { useEffect, useId, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { RollPlan } from '../../logic/orientation';
import type { PrintOrientation } from '../../types/records';
import { RotateArrowIcon } from './RotateArrowIcon';

export interface RollPlanViewProps {
  plan: RollPlan;
  currentIndex: number;
  rollWidthMm: number;
  thumbnails: (string | null)[];
  hoveredIdx: number | null;
  orientations: PrintOrientation[];
  onHoverChange: (index: number | null) => void;
  toDisplay: (mm: number) => string;
  unitLabel: string;
  onJumpToImage?: (index: number) => void;
}

const VIEW_W = 240;
const MARGIN = 12;
const ROLL_W = 216;
const MAX_VISIBLE = 520;

export interface PlacedImage {
  index: number;
  x: number;
  y: number;
  width: number;
  height: number;
  orientation: PrintOrientation;
  /** The other orientation fits the roll too. */
  turnable: boolean;
}

/** Where each image and strip of a plan is drawn, in view-box pixels. */
export function rollPlanLayout(plan: RollPlan, rollWidthMm: number, orientations: PrintOrientation[]) {
  const m = ROLL_W / rollWidthMm;
  const length = Math.max(80, plan.totalFeedMm * m);
  const strips: { y: number; height: number }[] = [];
  const images: PlacedImage[] = [];
  let y = MARGIN;
  for (const strip of plan.strips) {
    const height = strip.feedLengthMm * m;
    strips.push({ y, height });
    let x = MARGIN;
    for (const index of strip.imageIndices) {
      const rec = plan.perImage[index];
      const orientation = orientations[index] ?? plan.orientations[index] ?? 'lengthwise';
      const turned = orientation === 'crosswise';
      const across = turned ? rec.acrossRollCrosswiseMm : rec.acrossRollLengthwiseMm;
      const feed = turned ? rec.feedLengthCrosswiseMm : rec.feedLengthLengthwiseMm;
      const otherAcross = turned ? rec.acrossRollLengthwiseMm : rec.acrossRollCrosswiseMm;
      const w = Math.max(1, across * m);
      images.push({
        index,
        x,
        y,
        width: w,
        height: Math.max(1, feed * m),
        orientation,
        turnable: otherAcross <= rollWidthMm,
      });
      x += w;
    }
    y += height;
  }
  return { m, length, viewHeight: length + 2 * MARGIN, strips, images };
}

export function RollPlanView({
  plan,
  currentIndex,
  rollWidthMm,
  thumbnails,
  hoveredIdx,
  orientations,
  onHoverChange,
  toDisplay,
  unitLabel,
  onJumpToImage,
}: RollPlanViewProps) {
  const { t } = useTranslation();
  const idBase = useId();
  const box = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const { length, viewHeight, strips, images } = rollPlanLayout(plan, rollWidthMm, orientations);
  const scrolls = length > MAX_VISIBLE;

  useEffect(() => {
    const el = box.current;
    if (!scrolls || !el || !svg.current) return;
    const placed = images.find((p) => p.index === currentIndex);
    const strip = placed && strips.find((s) => placed.y >= s.y && placed.y < s.y + s.height + 0.001);
    if (!strip) return;
    const rendered = svg.current.getBoundingClientRect().height || viewHeight;
    const top = Math.max(0, ((strip.y + strip.height / 2) * rendered) / viewHeight - el.clientHeight / 2);
    el.scrollTo?.({ top, behavior: 'smooth' });
    // Only a change of focus scrolls; a re-layout while hovering does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentIndex, scrolls]);

  return (
    <div style={{ width: VIEW_W, flex: 'none' }} data-testid="roll-plan">
      <div style={{ fontWeight: 600, fontSize: '0.85rem' }}>{t('printOrientation.rollPlanTitle')}</div>
      <div style={{ fontSize: '0.75rem', color: 'var(--vrl-text-muted)', marginBottom: 4 }} data-testid="roll-plan-dimensions">
        {t('printOrientation.rollPlanDimensions', {
          width: toDisplay(rollWidthMm),
          length: toDisplay(plan.totalFeedMm),
          unit: unitLabel,
        })}
      </div>
      <div ref={box} style={{ maxHeight: MAX_VISIBLE, overflowY: scrolls ? 'auto' : 'visible' }}>
        <svg
          ref={svg}
          viewBox={`0 0 ${VIEW_W} ${viewHeight}`}
          width={VIEW_W}
          height={viewHeight}
          role="img"
          aria-label={t('printOrientation.rollPlanAria')}
          onMouseLeave={() => onHoverChange(null)}
        >
          <rect x={MARGIN} y={MARGIN} width={ROLL_W} height={length} rx={2} fill="#fafafa" stroke="#cfcfcf" />
          {strips.slice(1).map((s, i) => (
            <line
              key={i}
              x1={MARGIN}
              x2={MARGIN + ROLL_W}
              y1={s.y}
              y2={s.y}
              stroke="#d4d4d4"
              strokeWidth={0.5}
              strokeDasharray="3 2"
            />
          ))}
          {images.map((p) => {
            const focused = p.index === currentIndex;
            const hovered = p.index === hoveredIdx;
            const clickable = p.turnable && !!onJumpToImage;
            const thumb = thumbnails[p.index];
            const clip = `${idBase}-clip-${p.index}`;
            const cx = p.x + p.width / 2;
            const cy = p.y + p.height / 2;
            const turned = p.orientation === 'crosswise';
            const iconR = 0.32 * Math.min(p.width, p.height);
            return (
              <g
                key={p.index}
                data-testid={`roll-image-${p.index}`}
                data-orientation={p.orientation}
                style={{ cursor: clickable ? 'pointer' : 'default' }}
                onMouseEnter={() => clickable && onHoverChange(p.index)}
                onMouseLeave={() => hovered && onHoverChange(null)}
                onClick={() => clickable && onJumpToImage?.(p.index)}
              >
                {thumb ? (
                  <>
                    <clipPath id={clip}>
                      <rect x={p.x} y={p.y} width={p.width} height={p.height} />
                    </clipPath>
                    <g clipPath={`url(#${clip})`}>
                      <image
                        href={thumb}
                        x={turned ? cx - p.height / 2 : p.x}
                        y={turned ? cy - p.width / 2 : p.y}
                        width={turned ? p.height : p.width}
                        height={turned ? p.width : p.height}
                        preserveAspectRatio="xMidYMid slice"
                        transform={turned ? `rotate(90 ${cx} ${cy})` : undefined}
                      />
                    </g>
                  </>
                ) : (
                  <rect x={p.x} y={p.y} width={p.width} height={p.height} fill="rgba(196,154,92,0.25)" />
                )}
                {hovered && clickable && (
                  <>
                    <rect x={p.x} y={p.y} width={p.width} height={p.height} fill="rgba(0,0,0,0.45)" />
                    {iconR > 6 && <RotateArrowIcon cx={cx} cy={cy} radius={iconR} direction={turned ? 'ccw' : 'cw'} />}
                  </>
                )}
                <rect
                  x={p.x}
                  y={p.y}
                  width={p.width}
                  height={p.height}
                  fill="none"
                  stroke={focused ? 'var(--vrl-accent)' : 'rgba(60,60,60,0.5)'}
                  strokeWidth={focused ? 2 : 0.8}
                />
                {p.width > 18 && p.height > 14 && (
                  <>
                    <rect
                      x={p.x + 2}
                      y={p.y + 2}
                      width={14}
                      height={12}
                      rx={2}
                      fill={focused ? 'var(--vrl-accent)' : 'rgba(255,255,255,0.85)'}
                    />
                    <text x={p.x + 9} y={p.y + 11} fontSize={9} fontWeight="bold" textAnchor="middle" fill="#222">
                      {p.index + 1}
                    </text>
                  </>
                )}
              </g>
            );
          })}
          <line x1={232} y1={16} x2={232} y2={MARGIN + length - 4} stroke="#6b6b6b" />
          <polygon
            points={`229,${MARGIN + length - 7} 232,${MARGIN + length - 2} 235,${MARGIN + length - 7}`}
            fill="#6b6b6b"
          />
        </svg>
      </div>
      <div style={{ fontSize: '0.72rem', color: 'var(--vrl-text-muted)', marginTop: 4 }}>
        {onJumpToImage ? t('printOrientation.rollPlanHintClickable') : t('printOrientation.rollPlanHintStatic')}
      </div>
    </div>
  );
}
