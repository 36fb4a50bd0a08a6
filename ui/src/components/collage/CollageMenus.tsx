// The frame menu and the canvas menu of the collage editor.
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useCollageStore } from '../../stores/useCollageStore';
import { MenuFrame } from './MenuFrame';
import { MenuItem } from './TemplateStrip';

export interface MenuAt {
  x: number;
  y: number;
  frameId: string | null;
}

// 16 x 16 pictograms: bars show where the boxes end up.
const icon = (children: ReactNode) => (
  <svg width={16} height={16} viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">
    {children}
  </svg>
);
const ICONS = {
  alignLeft: icon(<><rect x="1" y="1" width="1.5" height="14" /><rect x="4" y="3" width="9" height="4" /><rect x="4" y="9" width="6" height="4" /></>),
  alignCenter: icon(<><rect x="7.25" y="1" width="1.5" height="14" /><rect x="3" y="3" width="10" height="4" /><rect x="5" y="9" width="6" height="4" /></>),
  alignRight: icon(<><rect x="13.5" y="1" width="1.5" height="14" /><rect x="3" y="3" width="9" height="4" /><rect x="6" y="9" width="6" height="4" /></>),
  alignTop: icon(<><rect x="1" y="1" width="14" height="1.5" /><rect x="3" y="4" width="4" height="9" /><rect x="9" y="4" width="4" height="6" /></>),
  alignMiddle: icon(<><rect x="1" y="7.25" width="14" height="1.5" /><rect x="3" y="3" width="4" height="10" /><rect x="9" y="5" width="4" height="6" /></>),
  alignBottom: icon(<><rect x="1" y="13.5" width="14" height="1.5" /><rect x="3" y="3" width="4" height="9" /><rect x="9" y="6" width="4" height="6" /></>),
  distributeH: icon(<><rect x="1" y="4" width="3" height="8" /><rect x="6.5" y="4" width="3" height="8" /><rect x="12" y="4" width="3" height="8" /></>),
  distributeV: icon(<><rect x="4" y="1" width="8" height="3" /><rect x="4" y="6.5" width="8" height="3" /><rect x="4" y="12" width="8" height="3" /></>),
  width: icon(<><rect x="1" y="7" width="14" height="2" /><rect x="1" y="4" width="1.5" height="8" /><rect x="13.5" y="4" width="1.5" height="8" /></>),
  height: icon(<><rect x="7" y="1" width="2" height="14" /><rect x="4" y="1" width="8" height="1.5" /><rect x="4" y="13.5" width="8" height="1.5" /></>),
  size: icon(<><rect x="2" y="2" width="12" height="12" fill="none" stroke="currentColor" strokeWidth="1.5" /><rect x="5" y="5" width="6" height="6" /></>),
};

function IconButton(props: { title: string; icon: ReactNode; onClick: () => void; disabled?: boolean }) {
  return (
    <button type="button" className="vrl-collage-menu-icon" title={props.title} aria-label={props.title} disabled={props.disabled} onClick={props.onClick}>
      {props.icon}
    </button>
  );
}

const Sep = () => <div className="vrl-collage-menu-sep" />;

export function FrameMenu({ at, onClose }: { at: MenuAt; onClose: () => void }) {
  const { t } = useTranslation();
  const s = useCollageStore();
  const frame = s.items.find((f) => f.id === at.frameId);
  if (!frame) return null;
  const multi = s.selectedItemIds.size >= 2;
  const hasBg = s.backgroundImageId !== null;
  return (
    <MenuFrame x={Math.min(at.x, window.innerWidth - 200)} y={Math.min(at.y, window.innerHeight - 400)} minWidth={180} onClose={onClose} testId="collage-frame-menu">
      {(close) => (
        <>
          {multi && (
            <>
              <div className="vrl-collage-menu-row-title">{t('multipanel.align')}</div>
              <div className="vrl-collage-menu-row">
                <IconButton title={t('collage.alignLeft')} icon={ICONS.alignLeft} onClick={() => close(() => s.alignItems('left'))} />
                <IconButton title={t('collage.alignCenter')} icon={ICONS.alignCenter} onClick={() => close(() => s.alignItems('centerH'))} />
                <IconButton title={t('collage.alignRight')} icon={ICONS.alignRight} onClick={() => close(() => s.alignItems('right'))} />
                <IconButton title={t('collage.alignTop')} icon={ICONS.alignTop} onClick={() => close(() => s.alignItems('top'))} />
                <IconButton title={t('collage.alignMiddle')} icon={ICONS.alignMiddle} onClick={() => close(() => s.alignItems('centerV'))} />
                <IconButton title={t('collage.alignBottom')} icon={ICONS.alignBottom} onClick={() => close(() => s.alignItems('bottom'))} />
              </div>
              <Sep />
              <div className="vrl-collage-menu-row-title">{t('multipanel.distribute')}</div>
              <div className="vrl-collage-menu-row">
                <IconButton title={t('collage.distributeH')} icon={ICONS.distributeH} disabled={s.selectedItemIds.size < 3} onClick={() => close(() => s.distributeItems('horizontal'))} />
                <IconButton title={t('collage.distributeV')} icon={ICONS.distributeV} disabled={s.selectedItemIds.size < 3} onClick={() => close(() => s.distributeItems('vertical'))} />
              </div>
              <Sep />
              <div className="vrl-collage-menu-row-title">{t('collage.alignMatch')}</div>
              <div className="vrl-collage-menu-row">
                <IconButton title={t('size.width')} icon={ICONS.width} onClick={() => close(() => s.matchItemSizes('width'))} />
                <IconButton title={t('size.height')} icon={ICONS.height} onClick={() => close(() => s.matchItemSizes('height'))} />
                <IconButton title={t('collage.size')} icon={ICONS.size} onClick={() => close(() => s.matchItemSizes('both'))} />
              </div>
              <Sep />
            </>
          )}
          <MenuItem label={t('collage.bringForward')} onClick={() => close(() => s.bringForward(frame.id))} />
          <MenuItem label={t('collage.sendBackward')} onClick={() => close(() => s.sendBackward(frame.id))} />
          <MenuItem label={t('collage.bringToFront')} onClick={() => close(() => s.bringToFront(frame.id))} />
          <MenuItem label={t('collage.sendToBack')} onClick={() => close(() => s.sendToBack(frame.id))} />
          <Sep />
          {frame.imageId && <MenuItem label={t('collage.setBackground')} onClick={() => close(() => s.setBackgroundImage(frame.imageId))} />}
          {hasBg && <BackgroundEntries close={close} />}
          {(frame.imageId || hasBg) && <Sep />}
          <MenuItem label={t('collage.rotate90')} onClick={() => close(() => s.updateItem(frame.id, { rotation: (frame.rotation + 90) % 360 }))} />
          <MenuItem label={t('collage.duplicate')} onClick={() => close(() => s.duplicateSelectedItems())} />
          <Sep />
          {frame.imageId && <MenuItem label={t('collage.clearFrame')} onClick={() => close(() => s.updateItem(frame.id, { imageId: null, cropRect: null }))} />}
          <MenuItem label={t('collage.deleteFrame')} danger onClick={() => close(() => s.removeItem(frame.id))} />
        </>
      )}
    </MenuFrame>
  );
}

function BackgroundEntries({ close }: { close: (then?: () => void) => void }) {
  const { t } = useTranslation();
  const s = useCollageStore.getState();
  return (
    <>
      <MenuItem label={t('collage.adjustBackground')} onClick={() => close(() => s.setEditingBackground(true))} />
      <MenuItem label={t('collage.removeBackground')} onClick={() => close(() => s.setBackgroundImage(null))} />
    </>
  );
}

export function CanvasMenu({ at, onClose }: { at: MenuAt; onClose: () => void }) {
  const { t } = useTranslation();
  const hasBg = useCollageStore((s) => s.backgroundImageId !== null);
  return (
    <MenuFrame x={Math.min(at.x, window.innerWidth - 200)} y={Math.min(at.y, window.innerHeight - 400)} minWidth={180} onClose={onClose} testId="collage-canvas-menu">
      {(close) =>
        hasBg ? <BackgroundEntries close={close} /> : <MenuItem label={t('collage.noBackground')} disabled onClick={() => {}} />
      }
    </MenuFrame>
  );
}
