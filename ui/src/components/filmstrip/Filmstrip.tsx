// The strip of opened images below the canvas: pick, select, drag into the collage, remove.
import { memo, useCallback, useEffect, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { openImagesDialog } from '../../actions/files';
import { windowKeyAllowed } from '../../actions/keyGuard';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore, type FilmstripImage } from '../../stores/useFilmstripStore';
import { DRAG_THRESHOLD, clickSelection, itemWidthGuess, placeMenu, tileWidth } from './selection';
import './filmstrip.css';

declare global {
  interface Window {
    __vrlDragActive?: boolean;
    __vrlDragImageId?: string | null;
  }
}

const MENU_W = 160;
const MENU_H = 80;

function appMode(): string {
  return window.__vrlAppMode ?? 'single';
}

function handleStripKey(e: KeyboardEvent): void {
  if (!windowKeyAllowed(e)) return;
  const strip = useFilmstripStore.getState();
  if (strip.images.length === 0) return;
  const ctrl = e.ctrlKey;
  const mode = appMode();
  if (ctrl && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'a') {
    e.preventDefault();
    strip.selectAll();
    return;
  }
  // In the collage, Delete and Ctrl+D belong to the collage editor's frames.
  if (ctrl && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'd') {
    if (mode === 'collage') return;
    e.preventDefault();
    strip.clearAll();
    return;
  }
  if (ctrl || e.altKey) return;
  if (e.key === 'Delete' || e.key === 'Backspace') {
    if (mode === 'collage') return;
    e.preventDefault();
    strip.removeSelectedOrActive();
    return;
  }
  if (mode !== 'single') return;
  const at = strip.images.findIndex((i) => i.id === strip.activeImageId);
  let target = -1;
  if (e.key === 'ArrowLeft') target = Math.max(0, at - 1);
  else if (e.key === 'ArrowRight') target = Math.min(strip.images.length - 1, at + 1);
  else if (e.key === 'Home') target = 0;
  else if (e.key === 'End') target = strip.images.length - 1;
  else return;
  e.preventDefault();
  const next = strip.images[target];
  if (next) strip.setActiveImage(next.id);
}

interface Press {
  id: string;
  x: number;
  y: number;
  dragging: boolean;
  shift: boolean;
  ctrl: boolean;
}

interface TileProps {
  img: FilmstripImage;
  active: boolean;
  selected: boolean;
  removeLabel: string;
  onPress: (e: ReactMouseEvent, img: FilmstripImage) => void;
  onMenu: (e: ReactMouseEvent, img: FilmstripImage) => void;
  onName: (id: string) => void;
}

// One tile; it renders again only when its own entry, marks or label change, so a thumbnail that
// arrives does not redraw the whole strip.
const FilmstripTile = memo(function FilmstripTile({
  img,
  active,
  selected,
  removeLabel,
  onPress,
  onMenu,
  onName,
}: TileProps) {
  const width = tileWidth(img.info?.width, img.info?.height);
  return (
    <div
      className="vrl-filmstrip-item"
      data-testid="filmstrip-item"
      data-image-id={img.id}
      data-path={img.path}
      data-active={active}
      data-selected={selected}
      style={{ containIntrinsicWidth: itemWidthGuess(width, img.fileName) }}
    >
      <div
        className="vrl-filmstrip-tile"
        role="button"
        aria-pressed={active}
        title={img.fileName}
        onMouseDown={(e) => onPress(e, img)}
        onContextMenu={(e) => onMenu(e, img)}
        style={{
          width,
          borderColor: active ? 'var(--vrl-accent)' : selected ? 'var(--vrl-blue)' : 'transparent',
        }}
      >
        {img.thumbnailUrl ? (
          <img src={img.thumbnailUrl} alt={img.fileName} draggable={false} />
        ) : (
          <span className="vrl-filmstrip-spinner" aria-hidden />
        )}
        {selected && (
          <span className="vrl-filmstrip-check" aria-hidden>
            ✓
          </span>
        )}
        <button
          type="button"
          data-role="remove"
          data-testid="filmstrip-remove"
          className="vrl-filmstrip-remove"
          title={removeLabel}
          aria-label={removeLabel}
          onClick={(e) => {
            e.stopPropagation();
            useFilmstripStore.getState().removeImage(img.id);
          }}
        >
          ×
        </button>
      </div>
      <div className="vrl-filmstrip-name" onClick={() => onName(img.id)}>
        {img.fileName}
      </div>
    </div>
  );
});

export function Filmstrip() {
  const { t } = useTranslation();
  const images = useFilmstripStore((s) => s.images);
  const activeImageId = useFilmstripStore((s) => s.activeImageId);
  const selectedIds = useFilmstripStore((s) => s.selectedIds);
  const anchor = useRef<string | null>(null);
  const press = useRef<Press | null>(null);
  const [ghost, setGhost] = useState<{ x: number; y: number; url: string } | null>(null);
  const [menu, setMenu] = useState<{ id: string; x: number; y: number } | null>(null);
  const [applied, setApplied] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    window.addEventListener('keydown', handleStripKey);
    return () => window.removeEventListener('keydown', handleStripKey);
  }, []);

  // One menu at a time; a press anywhere outside closes it.
  useEffect(() => {
    if (!menu) return;
    const close = (e: MouseEvent) => {
      if (menuRef.current && e.target instanceof Node && menuRef.current.contains(e.target)) return;
      setMenu(null);
    };
    window.addEventListener('mousedown', close, true);
    return () => window.removeEventListener('mousedown', close, true);
  }, [menu]);

  useEffect(() => {
    if (!applied) return;
    const timer = setTimeout(() => setApplied(false), 400);
    return () => clearTimeout(timer);
  }, [applied]);

  // The handlers read only refs, state setters and the store, so they keep their identity.
  const click = useCallback((id: string, shift: boolean, ctrl: boolean) => {
    const strip = useFilmstripStore.getState();
    const outcome = clickSelection(
      { selectedIds: strip.selectedIds, activeImageId: strip.activeImageId, anchorId: anchor.current },
      id,
      { shift, ctrl },
    );
    if (outcome.kind === 'range') {
      strip.selectRange(outcome.from, outcome.to);
    } else if (outcome.kind === 'toggle') {
      useFilmstripStore.setState({ selectedIds: outcome.selectedIds });
      anchor.current = outcome.anchorId;
    } else {
      useFilmstripStore.setState({ selectedIds: outcome.selectedIds });
      strip.setActiveImage(outcome.activeImageId);
      anchor.current = outcome.anchorId;
    }
  }, []);

  const onTileMouseDown = useCallback((e: ReactMouseEvent, img: FilmstripImage) => {
    if (e.button !== 0) return;
    if ((e.target as HTMLElement).closest('[data-role=remove]')) return;
    e.preventDefault();
    press.current = { id: img.id, x: e.clientX, y: e.clientY, dragging: false, shift: e.shiftKey, ctrl: e.ctrlKey };
    const url = img.thumbnailUrl;

    const move = (ev: MouseEvent) => {
      const p = press.current;
      if (!p) return;
      if (!p.dragging) {
        if (!url || Math.abs(ev.clientX - p.x) + Math.abs(ev.clientY - p.y) <= DRAG_THRESHOLD) return;
        p.dragging = true;
        window.__vrlDragActive = true;
        window.__vrlDragImageId = p.id;
      }
      setGhost({ x: ev.clientX, y: ev.clientY, url: url! });
      window.dispatchEvent(new CustomEvent('vrl-drag-move', { detail: { x: ev.clientX, y: ev.clientY } }));
    };
    const up = (ev: MouseEvent) => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      const p = press.current;
      press.current = null;
      if (!p) return;
      if (p.dragging) {
        window.dispatchEvent(
          new CustomEvent('vrl-drag-drop', { detail: { x: ev.clientX, y: ev.clientY, imageId: p.id } }),
        );
        window.__vrlDragActive = false;
        window.__vrlDragImageId = null;
        setGhost(null);
      } else {
        click(p.id, p.shift, p.ctrl);
      }
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  }, [click]);

  const onContextMenu = useCallback((e: ReactMouseEvent, img: FilmstripImage) => {
    e.preventDefault();
    const pos = placeMenu(e.clientX, e.clientY, MENU_W, MENU_H, window.innerWidth, window.innerHeight);
    setMenu({ id: img.id, ...pos });
  }, []);

  const onName = useCallback((id: string) => {
    useFilmstripStore.getState().clearSelection();
    useFilmstripStore.getState().setActiveImage(id);
    anchor.current = id;
  }, []);

  const count = selectedIds.size > 0
    ? `${selectedIds.size} ${t('filmstrip.selected')}`
    : `${images.length} ${images.length === 1 ? t('filmstrip.image') : t('filmstrip.images')}`;

  return (
    <div className="vrl-filmstrip" data-testid="filmstrip">
      <div className="vrl-filmstrip-tiles vrl-scrollbar">
        {images.map((img) => (
          <FilmstripTile
            key={img.id}
            img={img}
            active={img.id === activeImageId}
            selected={selectedIds.has(img.id)}
            removeLabel={t('filmstrip.remove')}
            onPress={onTileMouseDown}
            onMenu={onContextMenu}
            onName={onName}
          />
        ))}
        <button
          type="button"
          className="vrl-filmstrip-add"
          data-testid="filmstrip-add"
          title={t('filmstrip.addImages')}
          aria-label={t('filmstrip.addImages')}
          onClick={() => void openImagesDialog()}
        >
          +
        </button>
      </div>
      <div className="vrl-filmstrip-counter" data-testid="filmstrip-counter">
        <span>{count}</span>
        {selectedIds.size > 0 && (
          <button
            type="button"
            data-testid="filmstrip-apply"
            title={t('filmstrip.applyToAllTooltip')}
            onClick={() => {
              useFilmstripStore.getState().applySettingsToSelected();
              setApplied(true);
            }}
          >
            {applied ? '✓ ' : ''}
            {t('filmstrip.applyToAll')}
          </button>
        )}
      </div>
      {menu && (
        <div
          ref={menuRef}
          className="vrl-filmstrip-menu"
          role="menu"
          data-testid="filmstrip-menu"
          style={{ left: menu.x, top: menu.y, width: MENU_W, maxHeight: MENU_H }}
        >
          {appMode() === 'collage' && (
            <>
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  useCollageStore.getState().setBackgroundImage(menu.id);
                  setMenu(null);
                }}
              >
                {t('filmstrip.setAsBackground')}
              </button>
              <hr />
            </>
          )}
          <button
            type="button"
            role="menuitem"
            data-testid="filmstrip-menu-delete"
            onClick={() => {
              useFilmstripStore.getState().removeImage(menu.id);
              setMenu(null);
            }}
          >
            {t('filmstrip.delete')}
          </button>
        </div>
      )}
      {ghost && (
        <img
          className="vrl-filmstrip-ghost"
          src={ghost.url}
          alt=""
          draggable={false}
          style={{ left: ghost.x - 30, top: ghost.y - 24 }}
        />
      )}
    </div>
  );
}
