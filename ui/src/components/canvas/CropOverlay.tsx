// The crop frame of a single canvas over the source image: drag to move, corners to resize with
// the canvas aspect kept, the wheel to zoom about the centre, Alt-drag to move the picture under it.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type RefObject } from 'react';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useImageStore } from '../../stores/useImageStore';
import { cornerCrop, moveCrop, shownCrop, wheelCrop, type Corner, type Rect } from '../../logic/panelsOverlay';
import { qualityRating } from '../../logic/rating';
import { useDrawnBounds } from './useDrawnBounds';
import { followDrag } from './drag';
import { wheelSteps } from './wheelSteps';
import './overlays.css';

export interface CropOverlayProps {
  imageRef: RefObject<HTMLImageElement | null>;
}

const CORNERS: Corner[] = ['nw', 'ne', 'sw', 'se'];
// The wheel's zoom is stored once the wheel has rested this long.
const WHEEL_COMMIT_MS = 300;

export function CropOverlay({ imageRef }: CropOverlayProps) {
  const root = useRef<HTMLDivElement>(null);
  const bounds = useDrawnBounds(imageRef, root);
  const info = useImageStore((s) => s.info);
  const crop = useCanvasStore((s) => s.crop);
  const widthMm = useCanvasStore((s) => s.config.widthMm);
  const heightMm = useCanvasStore((s) => s.config.heightMm);
  const report = useCanvasStore((s) => s.qualityReport);
  const [draft, setDraft] = useState<Rect | null>(null);
  const draftRef = useRef<Rect | null>(null);
  const stopDrag = useRef<(() => void) | null>(null);
  const wheelAcc = useRef(0);
  const wheelTimer = useRef<number | undefined>(undefined);

  const showDraft = (r: Rect | null) => {
    draftRef.current = r;
    setDraft(r);
  };
  const commit = (r: Rect) => {
    showDraft(null);
    useCanvasStore.getState().setCrop({ x: r.x, y: r.y, width: r.width, height: r.height });
  };

  useEffect(
    () => () => {
      stopDrag.current?.();
      window.clearTimeout(wheelTimer.current);
    },
    [],
  );

  if (!info || heightMm <= 0) return <div ref={root} className="vrl-overlay" data-testid="crop-overlay" />;
  const W = info.width;
  const H = info.height;
  const aspect = widthMm / heightMm;
  const current = draft ?? shownCrop(crop, W, H, aspect);
  const scale = bounds ? bounds.width / W : null;

  // A drag from the press: `against` moves the frame the other way (the picture seems to move).
  // The press keeps the focus where it was, so a sidebar field is left by hand first.
  const startMove = (e: ReactMouseEvent, against: boolean) => {
    (document.activeElement as HTMLElement | null)?.blur?.();
    const start = current;
    const s = scale ?? 1;
    const sign = against ? -1 : 1;
    const placed = (dx: number, dy: number) => moveCrop(start, (sign * dx) / s, (sign * dy) / s, W, H, aspect);
    stopDrag.current = followDrag(e, {
      move: (dx, dy) => showDraft(placed(dx, dy)),
      end: (dx, dy) => {
        stopDrag.current = null;
        if (dx === 0 && dy === 0) return showDraft(null);
        commit(placed(dx, dy));
      },
    });
  };

  const onFrameDown = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    startMove(e, e.altKey);
  };
  const onImageDown = (e: ReactMouseEvent) => {
    if (e.button !== 0 || !e.altKey) return;
    e.preventDefault();
    startMove(e, true);
  };
  const onCornerDown = (e: ReactMouseEvent, corner: Corner) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    (document.activeElement as HTMLElement | null)?.blur?.();
    const start = current;
    const s = scale ?? 1;
    const placed = (dx: number, dy: number) => cornerCrop(start, corner, dx / s, dy / s, W, H, aspect);
    stopDrag.current = followDrag(e, {
      move: (dx, dy) => showDraft(placed(dx, dy)),
      end: (dx, dy) => {
        stopDrag.current = null;
        if (dx === 0 && dy === 0) return showDraft(null);
        commit(placed(dx, dy));
      },
    });
  };
  const onWheel = (e: React.WheelEvent) => {
    const r = wheelSteps(e.nativeEvent as WheelEvent & { wheelDeltaY?: number }, wheelAcc.current);
    wheelAcc.current = r.accumulated;
    if (r.steps === 0) return;
    const next = wheelCrop(draftRef.current ?? current, r.steps, W, H, aspect);
    showDraft(next);
    window.clearTimeout(wheelTimer.current);
    wheelTimer.current = window.setTimeout(() => {
      if (draftRef.current) commit(draftRef.current);
    }, WHEEL_COMMIT_MS);
  };

  const dpi = report?.actualExportDpi ?? null;
  return (
    <div ref={root} className="vrl-overlay" data-testid="crop-overlay">
      {bounds && scale && (
        <div
          className="vrl-overlay-image"
          style={{ left: bounds.left, top: bounds.top, width: bounds.width, height: bounds.height }}
          onMouseDown={onImageDown}
          onWheel={onWheel}
        >
          <svg className="vrl-overlay-dim" width={bounds.width} height={bounds.height} aria-hidden="true">
            <path
              fillRule="evenodd"
              d={`M0 0H${bounds.width}V${bounds.height}H0Z M${current.x * scale} ${current.y * scale}h${current.width * scale}v${current.height * scale}h${-current.width * scale}Z`}
            />
          </svg>
          <div
            className="vrl-crop-frame"
            data-testid="crop-frame"
            data-x={current.x}
            data-y={current.y}
            data-width={current.width}
            style={{ left: current.x * scale, top: current.y * scale, width: current.width * scale, height: current.height * scale }}
            onMouseDown={onFrameDown}
          >
            {CORNERS.map((c) => (
              <span key={c} className={`vrl-handle vrl-handle-${c}`} onMouseDown={(e) => onCornerDown(e, c)} />
            ))}
            <span className="vrl-crop-labels">
              {dpi !== null && <span style={{ color: qualityRating(dpi).color }}>{dpi} DPI</span>}
              <span>
                {widthMm}x{heightMm}mm
              </span>
            </span>
          </div>
        </div>
      )}
    </div>
  );
}

export default CropOverlay;
