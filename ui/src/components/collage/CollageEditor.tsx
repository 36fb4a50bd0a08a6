// The collage editor: the canvas face with its frames, the template strip, and the print preview.
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { dialog } from '../../bridge';
import { editorScale, effectiveCrop, panCrop, zoomCrop, type CollageFrame } from '../../logic/collageGeometry';
import { angleDeg, resizeFrame, rotationFor, snapMove, type Guides, type Handle, type SnapSettings } from '../../logic/collageSnap';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore, type CollageState } from '../../stores/useCollageStore';
import { useFilmstripStore, type FilmstripImage } from '../../stores/useFilmstripStore';
import type { CropRect } from '../../types/records';
import { wheelSteps } from '../canvas/wheelSteps';
import { CanvasMenu, FrameMenu, type MenuAt } from './CollageMenus';
import { FrameHandles, FrameView, type HandleName } from './CollageFrameView';
import { TemplateStrip } from './TemplateStrip';
import '../../stores/collageExport';
import { useEditorKeys } from './useEditorKeys';
import './collage.css';

const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'tiff', 'tif', 'webp', 'heic', 'heif'];

type Drag =
  | { mode: 'move' | 'selected-move'; id: string; sx: number; sy: number; lx: number; ly: number; start: CollageFrame }
  | { mode: 'resize'; handle: Handle; id: string; sx: number; sy: number; start: CollageFrame }
  | { mode: 'rotate'; id: string; a0: number; start: CollageFrame }
  | { mode: 'pan'; id: string; sx: number; sy: number; crop: CropRect; iw: number; ih: number; q: number }
  | { mode: 'background'; sx: number; sy: number; px: number; py: number }
  | { mode: 'marquee'; x0: number; y0: number; x1: number; y1: number; onCanvas: boolean; hits: string[] };

function snapSettings(s: CollageState, W: number, H: number): SnapSettings {
  return {
    faceW: W,
    faceH: H,
    gridEnabled: s.gridEnabled,
    gridSizeMm: s.gridSizeMm,
    snapToGrid: s.snapToGrid,
    snapToEdges: s.snapToEdges,
    paddingMm: s.canvasPaddingMm,
  };
}

const imagesById = (images: FilmstripImage[]) => new Map(images.map((i) => [i.id, i]));
const store = () => useCollageStore.getState();

function luminanceDark(hex: string): boolean {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!m) return false;
  const [r, g, b] = [m[1], m[2], m[3]].map((v) => parseInt(v, 16));
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 <= 0.5;
}

// The topmost frame (highest zIndex) whose unrotated box holds the point in millimetres.
function frameAt(items: CollageFrame[], x: number, y: number): CollageFrame | null {
  let best: CollageFrame | null = null;
  for (const f of items) {
    if (x >= f.x && x <= f.x + f.widthMm && y >= f.y && y <= f.y + f.heightMm) {
      if (!best || f.zIndex >= best.zIndex) best = f;
    }
  }
  return best;
}

function EditorView() {
  const { t } = useTranslation();
  const W = useCanvasStore((s) => s.config.widthMm);
  const H = useCanvasStore((s) => s.config.heightMm);
  const items = useCollageStore((s) => s.items);
  const activeItemId = useCollageStore((s) => s.activeItemId);
  const selected = useCollageStore((s) => s.selectedItemIds);
  const backgroundColor = useCollageStore((s) => s.backgroundColor);
  const backgroundImageId = useCollageStore((s) => s.backgroundImageId);
  const bgX = useCollageStore((s) => s.backgroundPosX);
  const bgY = useCollageStore((s) => s.backgroundPosY);
  const bgScale = useCollageStore((s) => s.backgroundScale);
  const editingBg = useCollageStore((s) => s.isEditingBackground);
  const gridEnabled = useCollageStore((s) => s.gridEnabled);
  const gridSizeMm = useCollageStore((s) => s.gridSizeMm);
  const padding = useCollageStore((s) => s.canvasPaddingMm);
  const images = useFilmstripStore((s) => s.images);

  const rowRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLDivElement>(null);
  const [area, setArea] = useState({ w: 800, h: 600 });
  const [guides, setGuides] = useState<Guides>({ v: [], h: [] });
  const [marquee, setMarquee] = useState<{ x: number; y: number; w: number; h: number; hits: Set<string> } | null>(null);
  const [hoverId, setHoverId] = useState<string | null>(null);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const drag = useRef<Drag | null>(null);
  const [grabbing, setGrabbing] = useState(false);
  const wheelAcc = useRef(0);

  useLayoutEffect(() => {
    const el = rowRef.current;
    if (!el) return;
    const measure = () => {
      const r = el.getBoundingClientRect();
      if (r.width > 0 && r.height > 0) setArea({ w: r.width, h: r.height });
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  const R = Math.max(0.01, editorScale(area.w, area.h, W, H));
  const Rref = useRef(R);
  Rref.current = R;
  const face = useRef({ W, H });
  face.current = { W, H };
  const byId = imagesById(images);

  const canvasPoint = (clientX: number, clientY: number) => {
    const r = canvasRef.current?.getBoundingClientRect();
    return { x: clientX - (r?.left ?? 0), y: clientY - (r?.top ?? 0) };
  };

  // Window-wide mouse tracking while a drag runs; ends at the release anywhere.
  const startDrag = (d: Drag) => {
    drag.current = d;
    setGrabbing(d.mode === 'background');
    const move = (e: MouseEvent) => onDragMove(e);
    const up = (e: MouseEvent) => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      onDragEnd(e);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };

  const onDragMove = (e: MouseEvent) => {
    const d = drag.current;
    if (!d) return;
    const s = store();
    const r = Rref.current;
    const { W: fw, H: fh } = face.current;
    if (d.mode === 'move') {
      const res = snapMove(
        { x: d.start.x + (e.clientX - d.sx) / r, y: d.start.y + (e.clientY - d.sy) / r },
        d.start,
        s.items,
        snapSettings(s, fw, fh),
        e.altKey,
      );
      s.moveItem(d.id, res.x, res.y);
      setGuides(res.guides);
    } else if (d.mode === 'selected-move') {
      s.moveSelectedItems((e.clientX - d.lx) / r, (e.clientY - d.ly) / r);
      d.lx = e.clientX;
      d.ly = e.clientY;
    } else if (d.mode === 'resize') {
      const res = resizeFrame(d.start, d.handle, (e.clientX - d.sx) / r, (e.clientY - d.sy) / r, s.items, snapSettings(s, fw, fh), {
        ctrl: e.ctrlKey,
        alt: e.altKey,
      });
      s.updateItem(d.id, { x: res.x, y: res.y, widthMm: res.widthMm, heightMm: res.heightMm });
      setGuides(res.guides);
    } else if (d.mode === 'rotate') {
      const p = canvasPoint(e.clientX, e.clientY);
      const cx = (d.start.x + d.start.widthMm / 2) * r;
      const cy = (d.start.y + d.start.heightMm / 2) * r;
      s.updateItem(d.id, { rotation: rotationFor(d.start.rotation, d.a0, angleDeg(p.x, p.y, cx, cy), e.shiftKey) });
    } else if (d.mode === 'pan') {
      s.setItemCrop(d.id, panCrop(d.crop, d.iw, d.ih, e.clientX - d.sx, e.clientY - d.sy, d.q));
    } else if (d.mode === 'background') {
      const cw = (canvasRef.current?.clientWidth || 800) as number;
      const ch = (canvasRef.current?.clientHeight || 600) as number;
      const sc = s.backgroundScale;
      s.setBackgroundPos(d.px - ((e.clientX - d.sx) / cw) * 0.5 / sc, d.py - ((e.clientY - d.sy) / ch) * 0.5 / sc);
    } else if (d.mode === 'marquee') {
      const p = canvasPoint(e.clientX, e.clientY);
      d.x1 = p.x;
      d.y1 = p.y;
      const left = Math.min(d.x0, d.x1);
      const top = Math.min(d.y0, d.y1);
      const w = Math.abs(d.x1 - d.x0);
      const h = Math.abs(d.y1 - d.y0);
      if (w > 3 || h > 3) {
        const [l, tp, rt, b] = [left / r, top / r, (left + w) / r, (top + h) / r];
        d.hits = s.items
          .filter((f) => f.x < rt && f.x + f.widthMm > l && f.y < b && f.y + f.heightMm > tp)
          .map((f) => f.id);
        setMarquee({ x: left, y: top, w, h, hits: new Set(d.hits) });
      } else {
        d.hits = [];
        setMarquee(null);
      }
    }
  };

  const onDragEnd = (e: MouseEvent) => {
    const d = drag.current;
    drag.current = null;
    setGrabbing(false);
    setGuides({ v: [], h: [] });
    if (d?.mode !== 'marquee') return;
    setMarquee(null);
    const drawn = Math.abs(d.x1 - d.x0) > 3 || Math.abs(d.y1 - d.y0) > 3;
    const s = store();
    if (drawn && d.hits.length > 0) {
      const first = s.items.find((f) => d.hits.includes(f.id))!;
      s.setSelection(d.hits, first.id);
    } else if (!drawn && d.onCanvas && e.target instanceof Node && canvasRef.current?.contains(e.target)) {
      s.clearSelection();
    }
  };

  // Presses here keep the page from selecting text, so a field that had the focus gives it up
  // explicitly: the editor's keys must reach the window, not that field.
  const releaseFocus = () => {
    const el = document.activeElement as HTMLElement | null;
    if (el && el !== document.body && typeof el.blur === 'function') el.blur();
  };

  const onFrameDown = (e: ReactMouseEvent, frame: CollageFrame) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    e.preventDefault();
    releaseFocus();
    setMenu(null);
    const s = store();
    const img = frame.imageId ? byId.get(frame.imageId) : undefined;
    const info = img?.info;
    if (e.altKey && info) {
      const crop = effectiveCrop(frame, info.width, info.height);
      startDrag({
        mode: 'pan',
        id: frame.id,
        sx: e.clientX,
        sy: e.clientY,
        crop,
        iw: info.width,
        ih: info.height,
        q: crop.width / (frame.widthMm * R),
      });
      return;
    }
    if (e.ctrlKey) {
      const sel = new Set(s.selectedItemIds);
      if (s.activeItemId && !sel.has(s.activeItemId)) sel.add(s.activeItemId);
      if (sel.has(frame.id)) sel.delete(frame.id);
      else sel.add(frame.id);
      s.setSelection([...sel], frame.id);
      return;
    }
    const sel = s.selectedItemIds;
    let mode: 'move' | 'selected-move' = 'move';
    if (!sel.has(frame.id)) {
      if (sel.size > 0) s.setSelection([frame.id], frame.id);
      else s.setActiveItem(frame.id);
    } else if (sel.size > 1) {
      mode = 'selected-move';
    } else {
      s.setActiveItem(frame.id);
    }
    startDrag({ mode, id: frame.id, sx: e.clientX, sy: e.clientY, lx: e.clientX, ly: e.clientY, start: { ...frame } });
  };

  const onHandleDown = (e: ReactMouseEvent, frame: CollageFrame, handle: HandleName) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    e.preventDefault();
    releaseFocus();
    store().setActiveItem(frame.id);
    if (handle === 'rotate') {
      const p = canvasPoint(e.clientX, e.clientY);
      const a0 = angleDeg(p.x, p.y, (frame.x + frame.widthMm / 2) * R, (frame.y + frame.heightMm / 2) * R);
      startDrag({ mode: 'rotate', id: frame.id, a0, start: { ...frame } });
    } else {
      startDrag({ mode: 'resize', handle, id: frame.id, sx: e.clientX, sy: e.clientY, start: { ...frame } });
    }
  };

  const onAreaDown = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    if ((e.target as HTMLElement).closest('button')) return;
    setMenu(null);
    releaseFocus();
    const s = store();
    const onCanvas = !!canvasRef.current?.contains(e.target as Node);
    if (s.isEditingBackground) {
      if (!onCanvas) return;
      e.preventDefault();
      startDrag({ mode: 'background', sx: e.clientX, sy: e.clientY, px: s.backgroundPosX, py: s.backgroundPosY });
      return;
    }
    e.preventDefault();
    const p = canvasPoint(e.clientX, e.clientY);
    startDrag({ mode: 'marquee', x0: p.x, y0: p.y, x1: p.x, y1: p.y, onCanvas, hits: [] });
  };

  const onFrameContext = (e: ReactMouseEvent, frame: CollageFrame) => {
    e.preventDefault();
    e.stopPropagation();
    store().setActiveItem(frame.id);
    setMenu({ x: e.clientX, y: e.clientY, frameId: frame.id });
  };

  const onFrameDouble = (e: ReactMouseEvent, frame: CollageFrame) => {
    if (frame.imageId) return;
    e.stopPropagation();
    void (async () => {
      const picked = await dialog.open({ multiple: false, filters: [{ name: 'Images', extensions: IMAGE_EXTENSIONS }] });
      const path = Array.isArray(picked) ? picked[0] : picked;
      if (!path) return;
      await useFilmstripStore.getState().addImages([path]);
      const img = useFilmstripStore.getState().images.find((i) => i.path === path);
      if (img && store().items.some((f) => f.id === frame.id)) store().assignImage(frame.id, img.id);
    })().catch((err) => console.error('Failed to add image to frame:', err));
  };

  // Wheel: crop zoom over a frame, background zoom while adjusting it. Native and non-passive so
  // the page does not scroll; touchpad deltas are counted per ~100 px.
  useEffect(() => {
    const el = canvasRef.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      const s = store();
      const { steps, accumulated } = wheelSteps(e as WheelEvent & { wheelDeltaY?: number }, wheelAcc.current);
      if (s.isEditingBackground) {
        e.preventDefault();
        wheelAcc.current = accumulated;
        if (steps !== 0) s.setBackgroundScale(s.backgroundScale + 0.1 * steps);
        return;
      }
      const id = (e.target as HTMLElement).closest?.('[data-frame-id]')?.getAttribute('data-frame-id');
      const frame = id ? s.items.find((f) => f.id === id) : undefined;
      const info = frame?.imageId ? useFilmstripStore.getState().images.find((i) => i.id === frame.imageId)?.info : null;
      if (!frame || !info) return;
      e.preventDefault();
      wheelAcc.current = accumulated;
      if (steps === 0) return;
      let crop = effectiveCrop(frame, info.width, info.height);
      // Positive steps are the wheel turned up: each shows less of the image.
      for (let i = 0; i < Math.abs(steps); i++) crop = zoomCrop(crop, info.width, info.height, steps < 0);
      s.setItemCrop(frame.id, crop);
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  // Images dragged out of the filmstrip.
  useEffect(() => {
    const toMm = (x: number, y: number) => {
      const r = canvasRef.current?.getBoundingClientRect();
      if (!r) return null;
      return { x: (x - r.left) / Rref.current, y: (y - r.top) / Rref.current, inside: x >= r.left && x <= r.right && y >= r.top && y <= r.bottom };
    };
    const onMove = (e: Event) => {
      const d = (e as CustomEvent<{ x: number; y: number }>).detail;
      const p = d && toMm(d.x, d.y);
      setHoverId(p ? (frameAt(store().items, p.x, p.y)?.id ?? null) : null);
    };
    const onDrop = (e: Event) => {
      const d = (e as CustomEvent<{ x: number; y: number; imageId: string }>).detail;
      setHoverId(null);
      const p = d && toMm(d.x, d.y);
      if (!p || !d.imageId) return;
      const f = frameAt(store().items, p.x, p.y);
      if (f) store().assignImage(f.id, d.imageId);
      else if (p.inside) store().setBackgroundImage(d.imageId);
    };
    window.addEventListener('vrl-drag-move', onMove);
    window.addEventListener('vrl-drag-drop', onDrop);
    return () => {
      window.removeEventListener('vrl-drag-move', onMove);
      window.removeEventListener('vrl-drag-drop', onDrop);
    };
  }, []);

  const order = [...items].map((f, i) => ({ f, i })).sort((a, b) => a.f.zIndex - b.f.zIndex || a.i - b.i);
  const active = items.find((f) => f.id === activeItemId);
  const bgImage = backgroundImageId ? byId.get(backgroundImageId) : undefined;
  const bgSrc = bgImage ? (bgImage.sourcePreviewUrl ?? bgImage.thumbnailUrl) : null;
  const gridPx = gridSizeMm * R;
  const gridColor = luminanceDark(backgroundColor) ? 'rgba(255,255,255,0.2)' : 'rgba(0,0,0,0.15)';
  const dim = editingBg ? 0.15 : 1;

  return (
    <div className="vrl-collage-row" ref={rowRef}>
      <div className="vrl-collage-area" data-testid="collage-area" onMouseDown={onAreaDown}>
        <div className="vrl-collage-stage" style={{ width: W * R, height: H * R }}>
          <div
            ref={canvasRef}
            className="vrl-collage-canvas"
            data-testid="collage-canvas"
            data-width-mm={W}
            data-height-mm={H}
            data-padding-mm={padding}
            style={{ background: backgroundColor, cursor: editingBg ? (grabbing ? 'grabbing' : 'grab') : undefined }}
            onContextMenu={(e) => {
              e.preventDefault();
              setMenu({ x: e.clientX, y: e.clientY, frameId: null });
            }}
            onDoubleClick={() => {
              if (store().backgroundImageId) store().setEditingBackground(true);
            }}
          >
            {bgSrc && (
              <div
                style={{
                  position: 'absolute',
                  pointerEvents: 'none',
                  width: `${bgScale * 100}%`,
                  height: `${bgScale * 100}%`,
                  left: `${-(bgScale - 1) * bgX * 100}%`,
                  top: `${-(bgScale - 1) * bgY * 100}%`,
                  backgroundImage: `url("${bgSrc}")`,
                  backgroundSize: 'cover',
                  backgroundPosition: `${bgX * 100}% ${bgY * 100}%`,
                }}
              />
            )}
            {order.map(({ f }, k) => (
              <FrameView
                key={f.id}
                frame={f}
                R={R}
                number={k + 1}
                image={f.imageId ? byId.get(f.imageId) : undefined}
                active={f.id === activeItemId}
                selected={selected.has(f.id) || !!marquee?.hits.has(f.id)}
                hover={f.id === hoverId}
                dimmed={editingBg}
                onMouseDown={onFrameDown}
                onContextMenu={onFrameContext}
                onDoubleClick={onFrameDouble}
              />
            ))}
            {padding > 0 && (
              <svg
                style={{ position: 'absolute', inset: 0, pointerEvents: 'none', zIndex: 100000, opacity: dim }}
                width={W * R}
                height={H * R}
              >
                <rect
                  x={padding * R}
                  y={padding * R}
                  width={Math.max(0, (W - 2 * padding) * R)}
                  height={Math.max(0, (H - 2 * padding) * R)}
                  fill="none"
                  stroke="var(--vrl-accent, #c49a5c)"
                  strokeOpacity={0.5}
                  strokeDasharray="4 3"
                  strokeWidth={1}
                />
              </svg>
            )}
            {gridEnabled && gridSizeMm > 0 && gridPx >= 3 && (
              <div
                data-testid="collage-grid"
                style={{
                  position: 'absolute',
                  inset: 0,
                  pointerEvents: 'none',
                  zIndex: 100001,
                  backgroundImage: `linear-gradient(to right, ${gridColor} 1px, transparent 1px), linear-gradient(to bottom, ${gridColor} 1px, transparent 1px)`,
                  backgroundSize: `${gridPx}px ${gridPx}px`,
                }}
              />
            )}
            <svg
              data-testid="collage-guides"
              style={{ position: 'absolute', inset: 0, pointerEvents: 'none', zIndex: 100002, opacity: dim }}
              width={W * R}
              height={H * R}
            >
              {guides.v.map((g) => (
                <line key={`v${g}`} data-guide="v" x1={g * R} x2={g * R} y1={0} y2={H * R} stroke="var(--vrl-accent, #c49a5c)" strokeWidth={0.75} strokeDasharray="3 3" strokeOpacity={0.7} />
              ))}
              {guides.h.map((g) => (
                <line key={`h${g}`} data-guide="h" y1={g * R} y2={g * R} x1={0} x2={W * R} stroke="var(--vrl-accent, #c49a5c)" strokeWidth={0.75} strokeDasharray="3 3" strokeOpacity={0.7} />
              ))}
            </svg>
          </div>
          {marquee && (
            <div
              data-testid="collage-marquee"
              style={{
                position: 'absolute',
                left: marquee.x,
                top: marquee.y,
                width: marquee.w,
                height: marquee.h,
                border: '1px solid var(--vrl-accent, #c49a5c)',
                background: 'rgba(196, 154, 92, 0.12)',
                pointerEvents: 'none',
                zIndex: 5,
              }}
            />
          )}
          {active && !editingBg && (
            <div className="vrl-collage-overlay" style={{ zIndex: 6 }}>
              <FrameHandles frame={active} R={R} onPress={onHandleDown} />
            </div>
          )}
          {editingBg && (
            <div className="vrl-collage-bgbar" onMouseDown={(e) => e.stopPropagation()}>
              <span>{t('collage.adjustBackground')}</span>
              <button type="button" onClick={() => store().resetBackgroundTransform()}>
                {t('collage.resetTransform')}
              </button>
              <button type="button" className="is-done" onClick={() => store().setEditingBackground(false)}>
                {t('common.done')}
              </button>
            </div>
          )}
        </div>
      </div>
      <TemplateStrip />
      {menu &&
        (menu.frameId ? (
          <FrameMenu at={menu} onClose={() => setMenu(null)} />
        ) : (
          <CanvasMenu at={menu} onClose={() => setMenu(null)} />
        ))}
    </div>
  );
}

function PreviewPane() {
  const { t } = useTranslation();
  const url = useCollageStore((s) => s.collagePreviewUrl);
  const loading = useCollageStore((s) => s.isPreviewLoading);
  return (
    <div className="vrl-collage-preview" data-testid="collage-preview">
      {loading ? (
        <>
          <div className="vrl-collage-spinner" />
          {t('status.generatingPreview')}
        </>
      ) : url ? (
        <img src={url} alt={t('collage.printPreviewAlt')} />
      ) : (
        t('collage.noPreview')
      )}
    </div>
  );
}

export function CollageEditor() {
  const { t } = useTranslation();
  const mode = useCollageStore((s) => s.collageViewMode);
  const W = useCanvasStore((s) => s.config.widthMm);
  const H = useCanvasStore((s) => s.config.heightMm);
  const activeItemId = useCollageStore((s) => s.activeItemId);
  useEditorKeys();

  // The frames follow the face while the editor is shown; on first sight the face is taken as it is.
  const seen = useRef(false);
  useEffect(() => {
    if (!seen.current) {
      seen.current = true;
      store().adoptFace(W, H);
      return;
    }
    store().followFace(W, H);
  }, [W, H]);

  useEffect(() => {
    if (!activeItemId) return;
    useFilmstripStore.setState({ activeImageId: null });
    useFilmstripStore.getState().clearSelection();
  }, [activeItemId]);

  const setMode = (m: 'editor' | 'preview') => store().setCollageViewMode(m);
  return (
    <div className="vrl-collage" data-testid="collage-editor">
      <div className="vrl-collage-switch">
        <button type="button" className={mode === 'editor' ? 'is-on' : ''} onClick={() => setMode('editor')}>
          {t('collage.editor')}
        </button>
        <button type="button" className={mode === 'preview' ? 'is-on' : ''} onClick={() => setMode('preview')}>
          {t('canvas.printPreview')}
        </button>
      </div>
      {mode === 'preview' ? <PreviewPane /> : <EditorView />}
    </div>
  );
}

export default CollageEditor;
