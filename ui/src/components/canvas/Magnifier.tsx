// The loupe of the print view: a round lens following the mouse over the preview.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { INITIAL_ZOOM, stepZoom, wheelSteps } from './wheelSteps';

export const LENS_SIZE = 220;

export interface Bounds {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface MagnifierProps {
  imgBounds: Bounds;
  displayUrl: string;
  sourceUrl: string | null;
  loading: boolean;
  onNeedSource: () => void;
}

interface Pointer {
  px: number;
  py: number;
  cx: number;
  cy: number;
}

export function Magnifier({ imgBounds, displayUrl, sourceUrl, loading, onNeedSource }: MagnifierProps) {
  const { t } = useTranslation();
  const [pointer, setPointer] = useState<Pointer | null>(null);
  const [zoom, setZoom] = useState(INITIAL_ZOOM);
  const catcher = useRef<HTMLDivElement>(null);

  // React's onWheel is passive and cannot stop the page from scrolling: a native listener can.
  useEffect(() => {
    const el = catcher.current;
    if (!el) return;
    let accumulated = 0;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const legacy = (e as WheelEvent & { wheelDeltaY?: number }).wheelDeltaY;
      const r = wheelSteps({ deltaY: e.deltaY, deltaMode: e.deltaMode, wheelDeltaY: legacy }, accumulated);
      accumulated = r.accumulated;
      if (r.steps !== 0) setZoom((z) => stepZoom(z, r.steps));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const half = LENS_SIZE / 2;
  return (
    <>
      <div
        ref={catcher}
        className="vrl-magnifier-catcher"
        data-testid="magnifier"
        style={{ left: imgBounds.x, top: imgBounds.y, width: imgBounds.w, height: imgBounds.h }}
        onMouseMove={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          setPointer({ px: e.clientX - r.left, py: e.clientY - r.top, cx: e.clientX, cy: e.clientY });
          if (sourceUrl === null && !loading) onNeedSource();
        }}
        onMouseLeave={() => setPointer(null)}
      />
      {pointer && (
        <div
          className="vrl-lens"
          style={{
            left: pointer.cx - half,
            top: pointer.cy - half,
            width: LENS_SIZE,
            height: LENS_SIZE,
            backgroundImage: `url("${sourceUrl ?? displayUrl}")`,
            backgroundSize: `${imgBounds.w * zoom}px ${imgBounds.h * zoom}px`,
            backgroundPosition: `${half - pointer.px * zoom}px ${half - pointer.py * zoom}px`,
          }}
        >
          <span className="vrl-lens-hair vrl-lens-hair-v" />
          <span className="vrl-lens-hair vrl-lens-hair-h" />
          {loading && (
            <span className="vrl-lens-busy">
              <span className="vrl-lens-ring" />
            </span>
          )}
          <span className="vrl-lens-zoom">{`${zoom.toFixed(1)}×`}</span>
        </div>
      )}
      {!pointer && <div className="vrl-magnifier-hint">{t('canvas.magnifierHint')}</div>}
    </>
  );
}
