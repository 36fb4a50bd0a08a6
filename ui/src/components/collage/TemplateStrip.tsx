// The strip of template buttons right of the collage canvas.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useCollageStore } from '../../stores/useCollageStore';
import type { CollageTemplate } from '../../types/records';
import { MenuFrame } from './MenuFrame';

function TemplatePicture({ template }: { template: CollageTemplate }) {
  return (
    <svg width={48} height={48} viewBox="0 0 1 1" aria-hidden="true">
      {template.items.map((s, i) => {
        const cx = s.x + s.width / 2;
        const cy = s.y + s.height / 2;
        const turn = s.rotation ? `rotate(${s.rotation} ${cx} ${cy})` : undefined;
        return (
          <g key={i} transform={turn}>
            {s.shadow && (
              <rect x={s.x + 0.012} y={s.y + 0.012} width={s.width} height={s.height} rx={0.01} fill="rgba(0,0,0,0.25)" />
            )}
            <rect
              x={s.x}
              y={s.y}
              width={s.width}
              height={s.height}
              rx={0.01}
              fill="rgba(255,255,255,0.15)"
              stroke="var(--vrl-accent, #c49a5c)"
              strokeOpacity={0.8}
              strokeWidth={0.015}
            />
          </g>
        );
      })}
    </svg>
  );
}

export function TemplateStrip() {
  const { t } = useTranslation();
  const templates = useCollageStore((s) => s.templates);
  const [marked, setMarked] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const mark = (id: string) => {
    setMarked(id);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setMarked(null), 200);
  };
  const apply = (tpl: CollageTemplate) => {
    useCollageStore.getState().applyTemplate(tpl);
    mark(tpl.id);
  };
  const userCount = templates.filter((x) => !x.isBuiltIn).length;
  const saveNew = async () => {
    const s = useCollageStore.getState();
    if (s.items.length === 0) return;
    const tpl = s.templateFromLayout(`${t('collage.templates')} ${userCount + 1}`);
    if (await s.saveTemplate(tpl)) mark(tpl.id);
  };
  const openMenu = (e: MouseEvent, id: string) => {
    e.preventDefault();
    setMenu({ x: Math.min(e.clientX, window.innerWidth - 160), y: Math.min(e.clientY, window.innerHeight - 100), id });
  };
  const menuTpl = menu ? templates.find((x) => x.id === menu.id) : undefined;
  const firstUser = templates.findIndex((x) => !x.isBuiltIn);

  return (
    <div className="vrl-collage-strip" data-testid="collage-template-strip">
      <div className="vrl-collage-strip-title">{t('collage.templates')}</div>
      {templates.map((tpl, i) => (
        <div key={`${tpl.id}-${i}`} style={{ display: 'contents' }}>
          {i === firstUser && i > 0 && <div className="vrl-collage-tpl-sep" />}
          <button
            type="button"
            className={marked === tpl.id ? 'vrl-collage-tpl is-marked' : 'vrl-collage-tpl'}
            title={tpl.name}
            data-template-id={tpl.id}
            onClick={() => apply(tpl)}
            onContextMenu={(e) => openMenu(e, tpl.id)}
          >
            <TemplatePicture template={tpl} />
          </button>
        </div>
      ))}
      <button
        type="button"
        className="vrl-collage-tpl-add"
        title={t('collage.saveAsTemplate')}
        data-testid="collage-save-template"
        disabled={false}
        onClick={() => void saveNew()}
      >
        +
      </button>
      {menu && menuTpl && (
        <MenuFrame x={menu.x} y={menu.y} minWidth={140} onClose={() => setMenu(null)} testId="collage-template-menu">
          {(close) => (
            <>
              <MenuItem label={t('collage.applyTemplate')} onClick={() => close(() => apply(menuTpl))} />
              {!menuTpl.isBuiltIn && (
                <MenuItem
                  label={t('collage.updateTemplate')}
                  onClick={() =>
                    close(() => {
                      const s = useCollageStore.getState();
                      void s.saveTemplate(s.templateFromLayout(menuTpl.name, menuTpl));
                    })
                  }
                />
              )}
              {!menuTpl.isBuiltIn && (
                <MenuItem
                  label={t('filmstrip.delete')}
                  danger
                  onClick={() => close(() => void useCollageStore.getState().deleteTemplate(menuTpl.id))}
                />
              )}
            </>
          )}
        </MenuFrame>
      )}
    </div>
  );
}

export function MenuItem(props: { label: string; onClick: () => void; danger?: boolean; disabled?: boolean }) {
  return (
    <button
      type="button"
      className={props.danger ? 'vrl-collage-menu-item is-danger' : 'vrl-collage-menu-item'}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.label}
    </button>
  );
}
