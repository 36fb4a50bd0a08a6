// The panel frames over the source image: numbered rectangles to select, move (with snapping),
// resize at the active one's handles, and turn or delete from a context menu.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useImageStore } from '../../stores/useImageStore';
import { clickSelection, panelResolution } from '../../logic/panels';
import {
  clampGroupMove,
  panelAspect,
  resizePanelRect,
  resizedPanelMm,
  snapDistance,
  snapRect,
  type Handle,
  type Rect,
} from '../../logic/panelsOverlay';
import { qualityRating } from '../../logic/rating';
import { useDrawnBounds } from './useDrawnBounds';
import { followDrag } from './drag';
import './overlays.css';

export interface MultiPanelOverlayProps {
  imageRef: RefObject<HTMLImageElement | null>;
}

const HANDLES: Handle[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

interface Menu {
  x: number;
  y: number;
  position: number;
}

export function MultiPanelOverlay({ imageRef }: MultiPanelOverlayProps) {
  const { t } = useTranslation();
  const root = useRef<HTMLDivElement>(null);
  const bounds = useDrawnBounds(imageRef, root);
  const info = useImageStore((s) => s.info);
  const arrangement = useCanvasStore((s) => s.panelArrangement);
  const panels = useCanvasStore((s) => s.multiPanelConfig.panels);
  const active = useCanvasStore((s) => s.activePanelIndex);
  const selected = useCanvasStore((s) => s.selectedPanelIndices);
  const overlapMm = useCanvasStore((s) => s.config.overlapMm);
  const outputDpi = useCanvasStore((s) => s.config.outputDpi);
  // Rectangles while a drag runs; the store changes on release only.
  const [draft, setDraft] = useState<Rect[] | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const stopDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => stopDrag.current?.(), []);
  useEffect(() => {
    if (!menu) return;
    const close = (e: Event) => {
      if (e instanceof KeyboardEvent && e.key !== 'Escape') return;
      if (e.target instanceof Node && root.current?.querySelector('.vrl-ctx-menu')?.contains(e.target)) return;
      setMenu(null);
    };
    window.addEventListener('mousedown', close, true);
    window.addEventListener('keydown', close, true);
    return () => {
      window.removeEventListener('mousedown', close, true);
      window.removeEventListener('keydown', close, true);
    };
  }, [menu]);

  if (!info || !arrangement) return <div ref={root} className="vrl-overlay" data-testid="multipanel-overlay" />;
  const W = info.width;
  const H = info.height;
  const scale = bounds ? bounds.width / W : null;
  const rects: Rect[] = draft ?? arrangement.rects;

  const store = () => useCanvasStore.getState();
  // The press is kept from moving the focus, so a sidebar field is left by hand: it takes its
  // text, and the window's keys (Ctrl+Z, arrows) reach the page again.
  const leaveField = () => (document.activeElement as HTMLElement | null)?.blur?.();

  const startMove = (e: ReactMouseEvent, positions: number[], single: boolean) => {
    const start = arrangement.rects.map((r) => ({ x: r.x, y: r.y, width: r.width, height: r.height }));
    const moving = new Set(positions);
    const others = start.filter((_, i) => !moving.has(i));
    const dist = snapDistance(scale);
    const placed = (dx: number, dy: number): Rect[] => {
      const s = scale ?? 1;
      if (single) {
        const i = positions[0];
        const r = snapRect({ ...start[i], x: start[i].x + dx / s, y: start[i].y + dy / s }, others, dist, W, H);
        return start.map((o, k) => (k === i ? r : o));
      }
      const d = clampGroupMove(start.filter((_, i) => moving.has(i)), dx / s, dy / s, W, H);
      return start.map((o, k) => (moving.has(k) ? { ...o, x: o.x + d.dx, y: o.y + d.dy } : o));
    };
    stopDrag.current = followDrag(e, {
      move: (dx, dy) => setDraft(placed(dx, dy)),
      end: (dx, dy) => {
        stopDrag.current = null;
        setDraft(null);
        if (dx === 0 && dy === 0) return;
        const next = placed(dx, dy);
        if (positions.length === start.length && !single) {
          store().moveAllPanelRects(next[0].x - start[0].x, next[0].y - start[0].y);
        } else {
          for (const i of positions) store().setPanelSourceRect(i, next[i]);
        }
      },
    });
  };

  const onRectDown = (e: ReactMouseEvent, i: number) => {
    if (e.button !== 0) return;
    e.preventDefault();
    leaveField();
    e.stopPropagation();
    const s = store();
    const current = { selected: s.selectedPanelIndices, active: s.activePanelIndex };
    if (e.ctrlKey || e.shiftKey) {
      const next = clickSelection(current, i, { ctrl: e.ctrlKey, shift: e.shiftKey });
      s.setSelectedPanelIndices(next.selected);
      s.setActivePanelIndex(next.active);
      return;
    }
    if (s.selectedPanelIndices.size > 1 && s.selectedPanelIndices.has(i)) {
      startMove(e, [...s.selectedPanelIndices].filter((k) => k < arrangement.rects.length), false);
      return;
    }
    s.setSelectedPanelIndices(new Set([i]));
    s.setActivePanelIndex(i);
    startMove(e, [i], true);
  };

  const onFreeDown = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    leaveField();
    startMove(e, arrangement.rects.map((_, i) => i), false);
  };

  const onHandleDown = (e: ReactMouseEvent, i: number, handle: Handle) => {
    if (e.button !== 0) return;
    e.preventDefault();
    leaveField();
    e.stopPropagation();
    const start = arrangement.rects.map((r) => ({ x: r.x, y: r.y, width: r.width, height: r.height }));
    const panel = panels[i];
    if (!panel) return;
    const aspect = panelAspect(panel.widthMm, panel.heightMm);
    const resized = (dx: number, dy: number) => {
      const s = scale ?? 1;
      return resizePanelRect(start[i], handle, dx / s, dy / s, aspect, W, H);
    };
    stopDrag.current = followDrag(e, {
      move: (dx, dy) => setDraft(start.map((o, k) => (k === i ? resized(dx, dy) : o))),
      end: (dx, dy) => {
        stopDrag.current = null;
        setDraft(null);
        if (dx === 0 && dy === 0) return;
        const mm = resizedPanelMm(panel.widthMm, panel.heightMm, start[i], resized(dx, dy));
        store().setPanelSize(i, mm.widthMm, mm.heightMm);
      },
    });
  };

  const onContext = (e: ReactMouseEvent, i: number) => {
    e.preventDefault();
    e.stopPropagation();
    const o = root.current?.getBoundingClientRect();
    setMenu({ x: e.clientX - (o?.left ?? 0), y: e.clientY - (o?.top ?? 0), position: i });
  };

  const menuTargets = (i: number): number[] => {
    const sel = store().selectedPanelIndices;
    return sel.has(i) ? [...sel] : [i];
  };
  const rotateFromMenu = () => {
    if (!menu) return;
    const s = store();
    for (const i of menuTargets(menu.position)) {
      const p = useCanvasStore.getState().multiPanelConfig.panels[i];
      if (p) s.setPanelSize(i, p.heightMm, p.widthMm);
    }
    setMenu(null);
  };
  const deleteFromMenu = () => {
    if (!menu) return;
    const targets = menuTargets(menu.position).sort((a, b) => b - a);
    for (const i of targets) store().removePanel(i);
    setMenu(null);
  };

  const screen = (r: Rect) =>
    bounds && scale ? { left: r.x * scale, top: r.y * scale, width: r.width * scale, height: r.height * scale } : null;

  return (
    <div ref={root} className="vrl-overlay" data-testid="multipanel-overlay">
      {bounds && scale && (
        <div
          className="vrl-overlay-image"
          style={{ left: bounds.left, top: bounds.top, width: bounds.width, height: bounds.height }}
          onMouseDown={onFreeDown}
          onContextMenu={(e) => e.preventDefault()}
          data-testid="multipanel-overlay-image"
        >
          <svg className="vrl-overlay-dim" width={bounds.width} height={bounds.height} aria-hidden="true">
            <path
              fillRule="evenodd"
              d={
                `M0 0H${bounds.width}V${bounds.height}H0Z` +
                rects
                  .map((r) => `M${r.x * scale} ${r.y * scale}h${r.width * scale}v${r.height * scale}h${-r.width * scale}Z`)
                  .join('')
              }
            />
          </svg>
          {rects.map((r, i) => {
            const box = screen(r)!;
            const panel = panels[i];
            const isActive = active === i;
            const isSelected = selected.has(i);
            const showLabels = box.width > 60 && box.height > 30 && panel;
            const dpi = panel ? panelResolution(r.width, r.height, panel.widthMm, panel.heightMm, overlapMm, outputDpi) : 0;
            return (
              <div
                key={i}
                className={`vrl-mp-rect${isActive ? ' is-active' : isSelected ? ' is-selected' : ''}`}
                style={box}
                data-testid={`panel-rect-${i}`}
                data-rect={JSON.stringify([r.x, r.y, r.width, r.height])}
                onMouseDown={(e) => onRectDown(e, i)}
                onContextMenu={(e) => onContext(e, i)}
              >
                <span className="vrl-mp-number">{i + 1}</span>
                {showLabels && (
                  <span className="vrl-mp-labels">
                    <span>
                      {panel.widthMm}x{panel.heightMm}mm
                    </span>
                    <span style={{ color: qualityRating(dpi).color }}>{dpi} DPI</span>
                  </span>
                )}
                {isActive &&
                  HANDLES.map((h) => (
                    <span
                      key={h}
                      className={`vrl-handle vrl-handle-${h}`}
                      data-testid={`panel-handle-${h}`}
                      onMouseDown={(e) => onHandleDown(e, i, h)}
                    />
                  ))}
              </div>
            );
          })}
        </div>
      )}
      {menu && (
        <div className="vrl-ctx-menu" role="menu" style={{ left: menu.x, top: menu.y }} data-testid="panel-context-menu">
          <button type="button" role="menuitem" onClick={rotateFromMenu}>
            {t('multipanel.rotate')}
          </button>
          <button type="button" role="menuitem" onClick={deleteFromMenu}>
            {t('common.delete')}
          </button>
        </div>
      )}
    </div>
  );
}

export default MultiPanelOverlay;
