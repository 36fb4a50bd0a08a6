// Where the source picture is actually drawn inside its element, relative to an overlay's root:
// the element may be larger than the picture (object-fit: contain), so the picture's own aspect
// is fitted into the element's content box.
import { useEffect, useState, type RefObject } from 'react';

export interface DrawnBounds {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function drawnBounds(img: HTMLImageElement, root: HTMLElement): DrawnBounds | null {
  const nw = img.naturalWidth;
  const nh = img.naturalHeight;
  if (!nw || !nh) return null;
  const r = img.getBoundingClientRect();
  const o = root.getBoundingClientRect();
  const cs = getComputedStyle(img);
  const px = (v: string) => parseFloat(v) || 0;
  const left = r.left + px(cs.paddingLeft) + px(cs.borderLeftWidth);
  const top = r.top + px(cs.paddingTop) + px(cs.borderTopWidth);
  const w = r.width - px(cs.paddingLeft) - px(cs.paddingRight) - px(cs.borderLeftWidth) - px(cs.borderRightWidth);
  const h = r.height - px(cs.paddingTop) - px(cs.paddingBottom) - px(cs.borderTopWidth) - px(cs.borderBottomWidth);
  if (w <= 0 || h <= 0) return null;
  const aspect = nw / nh;
  let dw = w;
  let dh = w / aspect;
  if (dh > h) {
    dh = h;
    dw = h * aspect;
  }
  return { left: left + (w - dw) / 2 - o.left, top: top + (h - dh) / 2 - o.top, width: dw, height: dh };
}

const same = (a: DrawnBounds | null, b: DrawnBounds | null) =>
  a === b || (!!a && !!b && a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height);

/** The drawn picture's bounds, followed through loads, element resizes and window resizes. */
export function useDrawnBounds(
  imageRef: RefObject<HTMLImageElement | null>,
  rootRef: RefObject<HTMLElement | null>,
): DrawnBounds | null {
  const [bounds, setBounds] = useState<DrawnBounds | null>(null);
  useEffect(() => {
    let frame = 0;
    const measure = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const img = imageRef.current;
        const root = rootRef.current;
        const next = img && root ? drawnBounds(img, root) : null;
        setBounds((old) => (same(old, next) ? old : next));
      });
    };
    measure();
    const img = imageRef.current;
    img?.addEventListener('load', measure);
    window.addEventListener('resize', measure);
    const ro = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(measure) : null;
    if (img) ro?.observe(img);
    if (rootRef.current) ro?.observe(rootRef.current);
    // Layout moves without a resize (a sidebar opening) are caught by a slow poll.
    const poll = window.setInterval(measure, 500);
    return () => {
      cancelAnimationFrame(frame);
      img?.removeEventListener('load', measure);
      window.removeEventListener('resize', measure);
      ro?.disconnect();
      window.clearInterval(poll);
    };
  }, [imageRef, rootRef]);
  return bounds;
}
