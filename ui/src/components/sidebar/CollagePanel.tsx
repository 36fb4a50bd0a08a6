// The collage section of the sidebar: background colour, inner padding, the shown frame's settings.
import { useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { qualityRating, ratingLabelKey, ratingTextColor } from '../../logic/rating';
import type { CollageFrame } from '../../logic/collageGeometry';
import { useCollageStore } from '../../stores/useCollageStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { NumberField } from '../common/NumberField';

const PT_MM = 0.353;
const ACCENT = '#c49a5c';
const HEX = /^#[0-9a-f]{6}$/i;

const labelStyle: CSSProperties = { fontSize: 11, fontWeight: 500, color: 'var(--vrl-text-muted)' };

function Section({ title, children }: { title: ReactNode; children: ReactNode }) {
  return (
    <div style={{ marginBottom: 12 }}>
      <div
        style={{ fontSize: '0.75rem', fontWeight: 600, textTransform: 'uppercase', letterSpacing: '0.06em', marginBottom: 6 }}
        data-testid="collage-section-title"
      >
        {title}
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>{children}</div>
    </div>
  );
}

function FieldRow({ children, gap = 6 }: { children: ReactNode; gap?: number }) {
  return <div style={{ display: 'flex', alignItems: 'center', gap }}>{children}</div>;
}

function CheckRow(props: { label: string; checked: boolean; onChange: (on: boolean) => void; testId?: string }) {
  return (
    <label style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 12, cursor: 'pointer' }}>
      <input
        type="checkbox"
        style={{ accentColor: ACCENT }}
        checked={props.checked}
        data-testid={props.testId}
        onChange={(e) => props.onChange(e.target.checked)}
      />
      {props.label}
    </label>
  );
}

/** A hex colour text put into the stored form, or null when it is not one. */
export function normalizeHex(text: string): string | null {
  let v = text.trim();
  if (!v.startsWith('#')) v = `#${v}`;
  return HEX.test(v) ? v.toLowerCase() : null;
}

export function ColorField(props: { value: string; onChange: (hex: string) => void; testId?: string }) {
  const [typed, setTyped] = useState<string | null>(null);
  // The mouse-up of the click that focused the field would drop the selection made on focus.
  const justFocused = useRef(false);
  const leave = (text: string) => {
    const hex = normalizeHex(text);
    if (hex && hex !== props.value) props.onChange(hex);
    setTyped(null);
  };
  return (
    <FieldRow>
      <input
        type="color"
        value={props.value}
        style={{ width: 36, height: 24, padding: 0, border: 'none', background: 'none' }}
        onChange={(e) => props.onChange(e.target.value.toLowerCase())}
      />
      <input
        type="text"
        data-testid={props.testId}
        value={typed ?? props.value}
        style={{ fontFamily: 'monospace', fontSize: 11, width: 80 }}
        onFocus={(e) => {
          setTyped(e.currentTarget.value);
          e.currentTarget.select();
          justFocused.current = true;
        }}
        onMouseUp={(e) => {
          if (justFocused.current) e.preventDefault();
          justFocused.current = false;
        }}
        onChange={(e) => {
          setTyped(e.target.value);
          const hex = normalizeHex(e.target.value);
          if (hex && hex !== props.value) props.onChange(hex);
        }}
        onBlur={(e) => leave(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
        }}
      />
    </FieldRow>
  );
}

function SmallButton(props: { children: ReactNode; onClick: () => void; danger?: boolean; style?: CSSProperties }) {
  return (
    <button
      type="button"
      onClick={props.onClick}
      style={{
        fontSize: 11,
        padding: '3px 8px',
        borderRadius: 4,
        border: '1px solid var(--vrl-border)',
        background: 'var(--vrl-bg-raised)',
        color: props.danger ? 'var(--vrl-red)' : 'var(--vrl-text-primary)',
        cursor: 'pointer',
        ...props.style,
      }}
    >
      {props.children}
    </button>
  );
}

/** The frame the panel shows and the frames its shared edits go to. */
export function panelTargets(
  items: readonly CollageFrame[],
  activeItemId: string | null,
  selectedItemIds: ReadonlySet<string>,
): { shown: CollageFrame | null; targets: string[] } {
  const shown =
    items.find((f) => f.id === activeItemId) ?? items.find((f) => selectedItemIds.has(f.id)) ?? null;
  if (!shown) return { shown: null, targets: [] };
  // The shown frame always counts, selected or not.
  const targets = [...selectedItemIds].filter((id) => items.some((f) => f.id === id));
  if (!targets.includes(shown.id)) targets.unshift(shown.id);
  return { shown, targets };
}

export function CollagePanel() {
  const { t } = useTranslation();
  const items = useCollageStore((s) => s.items);
  const backgroundColor = useCollageStore((s) => s.backgroundColor);
  const padding = useCollageStore((s) => s.canvasPaddingMm);
  const activeItemId = useCollageStore((s) => s.activeItemId);
  const selected = useCollageStore((s) => s.selectedItemIds);
  const images = useFilmstripStore((s) => s.images);
  const { shown, targets } = panelTargets(items, activeItemId, selected);
  const st = useCollageStore.getState;

  const toTargets = (fields: Partial<CollageFrame>) => targets.forEach((id) => st().updateItem(id, fields));
  const toShown = (fields: Partial<CollageFrame>) => shown && st().updateItem(shown.id, fields);
  const info = shown?.imageId ? images.find((i) => i.id === shown.imageId)?.info : null;

  return (
    <div data-testid="collage-panel">
      <Section title={t('collage.backgroundColor')}>
        <ColorField value={backgroundColor} onChange={(c) => st().setBackgroundColor(c)} testId="collage-bg-hex" />
      </Section>
      <Section title={t('collage.padding')}>
        <div style={{ display: 'flex', justifyContent: 'space-between' }}>
          <span style={labelStyle}>{t('collage.padding')}</span>
          <span style={{ fontSize: 12 }}>{padding} mm</span>
        </div>
        <input
          type="range"
          min={0}
          max={30}
          step={1}
          value={padding}
          data-testid="collage-padding"
          onChange={(e) => st().setCanvasPadding(Number(e.target.value))}
        />
      </Section>
      {shown && (
        <Section
          title={`${t('collage.frameSettings')} ${shown.zIndex + 1}${selected.size > 1 ? ` (+${selected.size - 1})` : ''}`}
        >
          <FieldRow>
            <NumberField label={t('size.width')} value={Math.round(shown.widthMm)} min={10} max={9999} onChange={(v) => toShown({ widthMm: v })} />
            <NumberField label={t('size.height')} value={Math.round(shown.heightMm)} min={10} max={9999} onChange={(v) => toShown({ heightMm: v })} />
          </FieldRow>
          <FieldRow>
            <NumberField label="X" value={Math.round(shown.x)} max={9999} onChange={(v) => toShown({ x: v })} />
            <NumberField label="Y" value={Math.round(shown.y)} max={9999} onChange={(v) => toShown({ y: v })} />
          </FieldRow>
          <FieldRow>
            <NumberField
              label={t('collage.rotation')}
              unit="°"
              value={Math.round(shown.rotation * 10) / 10}
              max={9999}
              step={1}
              onChange={(v) => toShown({ rotation: v % 360 })}
            />
          </FieldRow>
          <FieldRow>
            <span style={labelStyle}>{t('collage.opacity')}</span>
            <input
              type="range"
              min={0}
              max={100}
              value={Math.round(shown.opacity * 100)}
              data-testid="collage-opacity"
              onChange={(e) => toTargets({ opacity: Number(e.target.value) / 100 })}
            />
            <span style={{ fontSize: 12 }}>{Math.round(shown.opacity * 100)}%</span>
          </FieldRow>
          <CheckRow
            label={t('collage.border')}
            checked={!!shown.border}
            onChange={(on) => toTargets({ border: on ? { widthMm: PT_MM, color: '#000000' } : null })}
          />
          {shown.border && (
            <FieldRow>
              <NumberField
                label={t('collage.borderWidth')}
                unit="pt"
                min={0.5}
                max={9999}
                step={0.5}
                value={Math.round((shown.border.widthMm / PT_MM) * 10) / 10}
                onChange={(v) => toTargets({ border: { ...shown.border!, widthMm: v * PT_MM } })}
              />
              <input
                type="color"
                value={shown.border.color}
                style={{ width: 24, height: 20, padding: 0, border: 'none', background: 'none' }}
                onChange={(e) => toTargets({ border: { ...shown.border!, color: e.target.value.toLowerCase() } })}
              />
            </FieldRow>
          )}
          <CheckRow
            label={t('collage.shadow')}
            checked={!!shown.shadow}
            onChange={(on) => toTargets({ shadow: on ? { color: '#000000', blur: 5, offsetX: 2, offsetY: 2 } : null })}
          />
          {shown.shadow && (
            <>
              <NumberField label={t('collage.blur')} min={0} max={9999} step={1} value={shown.shadow.blur} onChange={(v) => toTargets({ shadow: { ...shown.shadow!, blur: v } })} />
              <NumberField label={t('collage.offsetX')} min={-50} max={9999} step={0.5} value={shown.shadow.offsetX} onChange={(v) => toTargets({ shadow: { ...shown.shadow!, offsetX: v } })} />
              <NumberField label={t('collage.offsetY')} min={-50} max={9999} step={0.5} value={shown.shadow.offsetY} onChange={(v) => toTargets({ shadow: { ...shown.shadow!, offsetY: v } })} />
            </>
          )}
          {info && info.width > 0 && <ResolutionRow frame={shown} iw={info.width} ih={info.height} />}
          <FieldRow gap={4}>
            <SmallButton onClick={() => st().bringForward(shown.id)}>↑ {t('collage.bringForward')}</SmallButton>
            <SmallButton onClick={() => st().sendBackward(shown.id)}>↓ {t('collage.sendBackward')}</SmallButton>
            <SmallButton danger style={{ marginLeft: 'auto' }} onClick={() => st().removeItem(shown.id)}>
              {t('filmstrip.delete')}
            </SmallButton>
          </FieldRow>
        </Section>
      )}
      <SmallButton
        style={{ width: '100%', padding: '6px 8px' }}
        onClick={() => st().addItem({ widthMm: 100, heightMm: 100, x: 10, y: 10 })}
      >
        + {t('collage.addFrame')}
      </SmallButton>
    </div>
  );
}

function ResolutionRow({ frame, iw, ih }: { frame: CollageFrame; iw: number; ih: number }) {
  const dpi = Math.round(Math.min(iw / (frame.widthMm / 25.4), ih / (frame.heightMm / 25.4)));
  const r = qualityRating(dpi);
  const { t } = useTranslation();
  return (
    <FieldRow>
      <span style={{ width: 8, height: 8, borderRadius: 4, background: r.color, boxShadow: `0 0 6px ${r.color}` }} />
      <span style={{ color: ratingTextColor(r), fontSize: 12 }}>{dpi} DPI</span>
      <span style={labelStyle}>— {t(ratingLabelKey(r))}</span>
    </FieldRow>
  );
}

export default CollagePanel;
