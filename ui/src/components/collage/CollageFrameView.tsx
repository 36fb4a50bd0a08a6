// One collage frame on the editor canvas, and the handles of the active frame.
import type { CSSProperties, MouseEvent as ReactMouseEvent } from 'react';
import { effectiveCrop, effectiveDpi, type CollageFrame } from '../../logic/collageGeometry';
import type { Handle } from '../../logic/collageSnap';
import { qualityRating } from '../../logic/rating';
import type { FilmstripImage } from '../../stores/useFilmstripStore';

const BLUE = 'var(--vrl-blue, #4a90d9)';
const ACCENT = 'var(--vrl-accent, #c49a5c)';

/** "#rrggbb" at an opacity; any other colour text is used as it stands. */
export function withAlpha(color: string, alpha: number): string {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (!m) return color;
  return `rgba(${parseInt(m[1], 16)}, ${parseInt(m[2], 16)}, ${parseInt(m[3], 16)}, ${alpha})`;
}

export interface FrameViewProps {
  frame: CollageFrame;
  R: number;
  number: number;
  image: FilmstripImage | undefined;
  active: boolean;
  selected: boolean;
  hover: boolean;
  dimmed: boolean;
  onMouseDown: (e: ReactMouseEvent, frame: CollageFrame) => void;
  onContextMenu: (e: ReactMouseEvent, frame: CollageFrame) => void;
  onDoubleClick: (e: ReactMouseEvent, frame: CollageFrame) => void;
}

export function FrameView({ frame, R, number, image, active, selected, hover, dimmed, ...on }: FrameViewProps) {
  const fw = frame.widthMm * R;
  const fh = frame.heightMm * R;
  const src = image ? (image.sourcePreviewUrl ?? image.thumbnailUrl) : null;
  const info = image?.info ?? null;
  const outline = hover
    ? `2.5px solid ${BLUE}`
    : active
      ? `2px solid ${ACCENT}`
      : selected
        ? `2px solid ${BLUE}`
        : '1px solid rgba(255,255,255,0.3)';
  const style: CSSProperties = {
    left: frame.x * R,
    top: frame.y * R,
    width: fw,
    height: fh,
    transform: frame.rotation ? `rotate(${frame.rotation}deg)` : undefined,
    opacity: dimmed ? 0.15 : frame.opacity,
    zIndex: frame.zIndex,
    outline,
    outlineOffset: 1,
    pointerEvents: dimmed ? 'none' : undefined,
    boxShadow: frame.shadow
      ? `${frame.shadow.offsetX * R}px ${frame.shadow.offsetY * R}px ${frame.shadow.blur * R}px ${withAlpha(frame.shadow.color, 0.4)}`
      : undefined,
  };

  let content;
  if (src && info && info.width > 0 && info.height > 0) {
    const c = effectiveCrop(frame, info.width, info.height);
    const imgStyle: CSSProperties = {
      position: 'absolute',
      width: (fw * info.width) / c.width,
      height: (fh * info.height) / c.height,
      left: (-fw * c.x) / c.width,
      top: (-fh * c.y) / c.height,
      maxWidth: 'none',
    };
    content = <img src={src} alt="" draggable={false} style={imgStyle} />;
  } else if (src) {
    content = <img src={src} alt="" draggable={false} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />;
  } else {
    content = (
      <div className="vrl-collage-placeholder" style={{ fontSize: Math.max(12, 0.25 * Math.min(fw, fh)) }}>
        +
      </div>
    );
  }

  const dpi = info ? effectiveDpi(frame, info.width, info.height) : 0;
  const rating = qualityRating(dpi);
  return (
    <div
      className="vrl-collage-frame"
      data-frame-id={frame.id}
      data-testid="collage-frame"
      data-x={frame.x}
      data-y={frame.y}
      data-w={frame.widthMm}
      data-h={frame.heightMm}
      data-rotation={frame.rotation}
      data-image-id={frame.imageId ?? ''}
      data-crop={frame.cropRect ? `${frame.cropRect.x},${frame.cropRect.y},${frame.cropRect.width},${frame.cropRect.height}` : ''}
      data-active={active}
      data-selected={selected}
      style={style}
      onMouseDown={(e) => on.onMouseDown(e, frame)}
      onContextMenu={(e) => on.onContextMenu(e, frame)}
      onDoubleClick={(e) => on.onDoubleClick(e, frame)}
    >
      <div className="vrl-collage-frame-clip">{content}</div>
      {frame.border && (
        <div
          style={{
            position: 'absolute',
            inset: 0,
            pointerEvents: 'none',
            boxShadow: `inset 0 0 0 ${frame.border.widthMm * R}px ${frame.border.color}`,
          }}
        />
      )}
      {hover && <div style={{ position: 'absolute', inset: 0, background: 'rgba(74,144,217,0.12)', pointerEvents: 'none' }} />}
      {fw > 50 && fh > 30 && (
        <>
          <div
            className="vrl-collage-badge"
            style={{ left: 4, top: 4, background: active ? ACCENT : 'rgba(0,0,0,0.5)' }}
          >
            {number}
          </div>
          <div className="vrl-collage-badge" style={{ right: 4, bottom: 4, textAlign: 'right' }}>
            {dpi > 0 && (
              <div style={{ color: rating.color }}>
                ● {dpi} DPI
              </div>
            )}
            <div>
              {Math.round(frame.widthMm)}×{Math.round(frame.heightMm)}mm
            </div>
          </div>
        </>
      )}
    </div>
  );
}

const CURSORS: Record<Handle, string> = {
  nw: 'nwse-resize',
  se: 'nwse-resize',
  ne: 'nesw-resize',
  sw: 'nesw-resize',
  n: 'ns-resize',
  s: 'ns-resize',
  e: 'ew-resize',
  w: 'ew-resize',
};

const ROTATE_CURSOR =
  `url("data:image/svg+xml,${encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20"><path d="M16 10a6 6 0 1 1-2-4.5" fill="none" stroke="white" stroke-width="3.5"/><path d="M16 10a6 6 0 1 1-2-4.5" fill="none" stroke="black" stroke-width="1.5"/><path d="M12 2l4 3.8-5 1.2z" fill="black" stroke="white" stroke-width="0.8"/></svg>',
  )}") 10 10, grab`;

export type HandleName = Handle | 'rotate';

/** The handles of the active frame, drawn above the clipped canvas so they stay reachable at its edges. */
export function FrameHandles(props: {
  frame: CollageFrame;
  R: number;
  onPress: (e: ReactMouseEvent, frame: CollageFrame, handle: HandleName) => void;
}) {
  const { frame, R } = props;
  const w = frame.widthMm * R;
  const h = frame.heightMm * R;
  const edgeW = Math.max(4, w - 8);
  const edgeH = Math.max(4, h - 8);
  const boxes: [Handle, CSSProperties][] = [
    ['n', { left: 4, top: -4, width: edgeW, height: 8 }],
    ['s', { left: 4, top: h - 4, width: edgeW, height: 8 }],
    ['w', { left: -4, top: 4, width: 8, height: edgeH }],
    ['e', { left: w - 4, top: 4, width: 8, height: edgeH }],
    ['nw', { left: -4, top: -4 }],
    ['ne', { left: w - 4, top: -4 }],
    ['sw', { left: -4, top: h - 4 }],
    ['se', { left: w - 4, top: h - 4 }],
  ];
  const rot: CSSProperties[] = [
    { left: -16, top: -16 },
    { left: w + 2, top: -16 },
    { left: -16, top: h + 2 },
    { left: w + 2, top: h + 2 },
  ];
  return (
    <div
      style={{
        position: 'absolute',
        left: frame.x * R,
        top: frame.y * R,
        width: w,
        height: h,
        transform: frame.rotation ? `rotate(${frame.rotation}deg)` : undefined,
        pointerEvents: 'none',
      }}
    >
      {rot.map((pos, i) => (
        <div
          key={`r${i}`}
          className="vrl-collage-rotate"
          data-handle="rotate"
          style={{ ...pos, cursor: ROTATE_CURSOR }}
          onMouseDown={(e) => props.onPress(e, frame, 'rotate')}
        >
          <svg width={14} height={14} viewBox="0 0 14 14" aria-hidden="true">
            <path d="M11 7a4 4 0 1 1-1.3-2.95" fill="none" stroke="var(--vrl-accent, #c49a5c)" strokeWidth={1.6} />
            <path d="M8.3 2.2 11.4 3.6 9.4 6.2z" fill="var(--vrl-accent, #c49a5c)" />
          </svg>
        </div>
      ))}
      {boxes.map(([name, pos]) => (
        <div
          key={name}
          className={name.length === 2 ? 'vrl-collage-handle is-corner' : 'vrl-collage-handle'}
          data-handle={name}
          style={{ ...pos, cursor: CURSORS[name] }}
          onMouseDown={(e) => props.onPress(e, frame, name)}
        />
      ))}
    </div>
  );
}
