// The large area right of the sidebar: the drop zone, or the source, print or assembly picture.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { onDragDropEvent } from '../../bridge';
import { openImagesDialog } from '../../actions/files';
import { windowKeyAllowed } from '../../actions/keyGuard';
import type { AppMode } from '../../actions/types';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { useImageStore } from '../../stores/useImageStore';
import { CollageEditor } from '../collage/CollageEditor';
import { Filmstrip } from '../filmstrip/Filmstrip';
import { PictureIcon, Spinner } from '../app/icons';
import { CropOverlay } from './CropOverlay';
import { Magnifier, type Bounds } from './Magnifier';
import { MultiPanelOverlay } from './MultiPanelOverlay';
import { ViewModeBar } from './ViewModeBar';
import { faceFractions, pictureBounds } from './pictureBounds';

function useDragOver(): boolean {
  const [dragOver, setDragOver] = useState(false);
  useEffect(() => {
    let gone = false;
    let stop: (() => void) | null = null;
    onDragDropEvent((e) => {
      if (e.type === 'enter' || e.type === 'over') setDragOver(true);
      else setDragOver(false);
    }).then((u) => {
      if (gone) u();
      else stop = u;
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
  return dragOver;
}

function DropOverlay() {
  const { t } = useTranslation();
  return (
    <div className="vrl-drop-overlay" data-testid="drop-overlay">
      <div className="vrl-drop-box vrl-dropzone-active">{t('canvas.dropHere')}</div>
    </div>
  );
}

function EmptyState({ dragOver }: { dragOver: boolean }) {
  const { t } = useTranslation();
  return (
    <div className="vrl-empty" data-testid="drop-zone">
      <div className={`vrl-empty-card${dragOver ? ' vrl-empty-card-over vrl-dropzone-active' : ''}`}>
        <span className="vrl-empty-icon">
          <PictureIcon size={48} />
        </span>
        <div className="vrl-empty-heading">{t('canvas.dropHint')}</div>
        <div className="vrl-empty-formats">{t('canvas.formats')}</div>
        <button type="button" className="vrl-btn vrl-btn-accent vrl-focus" onClick={() => void openImagesDialog()}>
          {t('canvas.openFile')}
        </button>
      </div>
    </div>
  );
}

// With multi-panel work the arrow keys step through the panels, wherever the focus is (outside fields).
function usePanelKeys(enabled: boolean) {
  useEffect(() => {
    if (!enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (!windowKeyAllowed(e)) return;
      const back = e.key === 'ArrowLeft' || e.key === 'ArrowUp';
      const forward = e.key === 'ArrowRight' || e.key === 'ArrowDown';
      if (!back && !forward) return;
      const s = useCanvasStore.getState();
      const count = s.multiPanelConfig.panels.length;
      if (count < 2) return;
      e.preventDefault();
      const next = Math.max(0, Math.min(count - 1, s.previewPanelIndex + (back ? -1 : 1)));
      if (next === s.previewPanelIndex) return;
      s.setPreviewPanelIndex(next);
      if (s.viewMode === 'print') void useCanvasStore.getState().refreshPanelPreview(next);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enabled]);
}

export function CanvasView({ appMode }: { appMode: AppMode }) {
  const dragOver = useDragOver();
  const info = useImageStore((s) => s.info);
  const thumbnailUrl = useImageStore((s) => s.thumbnailUrl);
  const sourcePreviewUrl = useImageStore((s) => s.sourcePreviewUrl);
  const isLoading = useImageStore((s) => s.isLoading);
  const isThumbnailLoading = useImageStore((s) => s.isThumbnailLoading);
  const hasStripImages = useFilmstripStore((s) => s.images.length > 0);
  const multiPanelEnabled = useCanvasStore((s) => s.multiPanelEnabled);
  usePanelKeys(multiPanelEnabled && appMode !== 'collage');

  if (appMode === 'collage') {
    return (
      <div className="vrl-canvas" data-testid="canvas-view">
        <div className="vrl-canvas-fill">
          <CollageEditor />
        </div>
        <Filmstrip />
        {dragOver && <DropOverlay />}
      </div>
    );
  }

  if (!info && !isLoading) {
    return (
      <div className="vrl-canvas" data-testid="canvas-view">
        <EmptyState dragOver={dragOver} />
        <Filmstrip />
        {dragOver && <DropOverlay />}
      </div>
    );
  }

  return (
    <div className="vrl-canvas" data-testid="canvas-view">
      {info && thumbnailUrl && <ViewModeBar />}
      <PictureArea
        fileName={info?.fileName ?? null}
        sizeText={info ? `${info.width} x ${info.height} px` : null}
        hasInfo={info !== null}
        isLoading={isLoading}
        isThumbnailLoading={isThumbnailLoading}
        sourceUrl={sourcePreviewUrl ?? thumbnailUrl}
        hasThumbnail={thumbnailUrl !== null}
      />
      {hasStripImages && <Filmstrip />}
      {dragOver && <DropOverlay />}
    </div>
  );
}

interface PictureAreaProps {
  fileName: string | null;
  sizeText: string | null;
  hasInfo: boolean;
  isLoading: boolean;
  isThumbnailLoading: boolean;
  sourceUrl: string | null;
  hasThumbnail: boolean;
}

function PictureArea({ fileName, sizeText, hasInfo, isLoading, isThumbnailLoading, sourceUrl, hasThumbnail }: PictureAreaProps) {
  const { t } = useTranslation();
  const viewMode = useCanvasStore((s) => s.viewMode);
  const multiPanelEnabled = useCanvasStore((s) => s.multiPanelEnabled);
  const panelPreview = useCanvasStore((s) => s.panelPreviewUrls[s.previewPanelIndex] ?? null);
  const printPreviewUrl = useCanvasStore((s) => s.printPreviewUrl);
  const isPrintPreviewLoading = useCanvasStore((s) => s.isPrintPreviewLoading);
  const assemblyPreviewUrl = useCanvasStore((s) => s.assemblyPreviewUrl);
  const isAssemblyLoading = useCanvasStore((s) => s.isAssemblyLoading);
  const highlightVisible = useCanvasStore((s) => s.highlightVisible);
  const magnifierEnabled = useCanvasStore((s) => s.magnifierEnabled);
  const magnifierSourceUrl = useCanvasStore((s) => s.magnifierSourceUrl);
  const magnifierLoading = useCanvasStore((s) => s.magnifierLoading);
  const config = useCanvasStore((s) => s.config);
  const panel = useCanvasStore((s) => s.multiPanelConfig.panels[s.previewPanelIndex] ?? null);

  const printPicture = multiPanelEnabled ? panelPreview : printPreviewUrl;
  let picture: string | null;
  if (viewMode === 'assembly' && assemblyPreviewUrl) picture = assemblyPreviewUrl;
  else if (viewMode === 'print' && printPicture) picture = printPicture;
  else picture = sourceUrl;

  const busy =
    isLoading ||
    (isThumbnailLoading && !hasThumbnail) ||
    (viewMode === 'print' && isPrintPreviewLoading && !printPicture) ||
    (viewMode === 'assembly' && isAssemblyLoading && !assemblyPreviewUrl);
  const busyText = isLoading
    ? t('status.loadingMeta')
    : isAssemblyLoading
      ? t('canvas.creatingAssembly')
      : isPrintPreviewLoading
        ? t('canvas.creatingPreview')
        : t('status.generatingPreview');

  const area = useRef<HTMLDivElement>(null);
  const img = useRef<HTMLImageElement>(null);
  const [imageLoaded, setImageLoaded] = useState(false);
  const [bounds, setBounds] = useState<Bounds | null>(null);

  useLayoutEffect(() => {
    setImageLoaded(false);
  }, [picture]);

  const measure = useCallback(() => {
    const a = area.current;
    const i = img.current;
    if (!a || !i || !imageLoaded) {
      setBounds(null);
      return;
    }
    setBounds(pictureBounds(i.naturalWidth, i.naturalHeight, a.clientWidth, a.clientHeight));
  }, [imageLoaded]);

  useEffect(() => {
    measure();
    const a = area.current;
    const observer = typeof ResizeObserver === 'function' && a ? new ResizeObserver(measure) : null;
    if (observer && a) observer.observe(a);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [measure]);

  const faceW = multiPanelEnabled && panel ? panel.widthMm : config.widthMm;
  const faceH = multiPanelEnabled && panel ? panel.heightMm : config.heightMm;
  const { fx, fy } = faceFractions(faceW, faceH, config.frameDepthMm, config.backMarginMm);

  return (
    <div className="vrl-picture-area" ref={area} data-testid="picture-area" data-view={viewMode}>
      <div className="vrl-picture-grid" />
      {busy ? (
        <div className="vrl-busy">
          <Spinner />
          <div className="vrl-busy-text">{busyText}</div>
          {hasInfo && sizeText && <div className="vrl-busy-size">{sizeText}</div>}
        </div>
      ) : (
        picture && (
          <>
            <img
              ref={img}
              key={picture}
              src={picture}
              alt={fileName ?? t('canvas.previewAlt')}
              draggable={false}
              className={`vrl-picture${imageLoaded ? ' vrl-picture-loaded' : ''}`}
              data-testid="canvas-picture"
              onLoad={() => setImageLoaded(true)}
              onError={() => console.error('Image failed to load in preview')}
            />
            {viewMode === 'source' && imageLoaded && hasInfo &&
              (multiPanelEnabled ? <MultiPanelOverlay imageRef={img} /> : <CropOverlay imageRef={img} />)}
            {viewMode === 'print' && highlightVisible && imageLoaded && bounds && (
              <div
                className="vrl-face-highlight"
                data-testid="face-highlight"
                style={{
                  left: bounds.x + bounds.w * fx,
                  top: bounds.y + bounds.h * fy,
                  width: bounds.w * (1 - 2 * fx),
                  height: bounds.h * (1 - 2 * fy),
                }}
              />
            )}
            {viewMode === 'print' && magnifierEnabled && bounds && (
              <Magnifier
                key={`lens ${picture}`}
                imgBounds={bounds}
                displayUrl={picture}
                sourceUrl={magnifierSourceUrl}
                loading={magnifierLoading}
                onNeedSource={() => void useCanvasStore.getState().refreshMagnifierSource()}
              />
            )}
            {viewMode === 'print' && isPrintPreviewLoading && printPicture && (
              <div className="vrl-updating">
                <Spinner size={12} />
                {t('canvas.updating')}
              </div>
            )}
          </>
        )
      )}
    </div>
  );
}
