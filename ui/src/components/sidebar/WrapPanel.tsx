// How the border round the frame is filled; a colour for the solid fill, the feather for the mirror.
import { useRef, useState, useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import type { WrapMethod } from '../../types/records';
import { Label, muted } from './panelKit';

type WrapType = WrapMethod['type'];
const METHODS: { type: WrapType; key: string }[] = [
  { type: 'mirror', key: 'wrap.mirror' },
  { type: 'solidColor', key: 'wrap.solidColor' },
  { type: 'stretch', key: 'wrap.stretch' },
  { type: 'averageColor', key: 'wrap.average' },
  { type: 'imageWrap', key: 'common.imageWrap' },
];
export const SWATCHES = ['#ffffff', '#000000', '#f5f5f5', '#1a1a1a'];
const HEX = /^#[0-9a-fA-F]{6}$/;

export function WrapPanel() {
  const { t } = useTranslation();
  const wrap = useCanvasStore((s) => s.config.wrapMethod);
  const feather = useCanvasStore((s) => s.feather);
  const setWrapMethod = useCanvasStore((s) => s.setWrapMethod);
  const setFeather = useCanvasStore((s) => s.setFeather);
  // The last solid colour survives a trip to another method and back.
  const lastColor = useRef<string | null>(wrap.type === 'solidColor' ? wrap.color : null);
  const color = wrap.type === 'solidColor' ? wrap.color : null;
  const [hexText, setHexText] = useState(color ?? '');
  useEffect(() => {
    if (color) {
      lastColor.current = color;
      setHexText(color);
    }
  }, [color]);

  const choose = (type: WrapType) => {
    if (type === wrap.type) return;
    if (type === 'solidColor') {
      const collageBg =
        (window.__vrlAppMode ?? 'single') === 'collage' ? useCollageStore.getState().backgroundColor : null;
      setWrapMethod({ type, color: lastColor.current ?? collageBg ?? '#ffffff' });
    } else {
      setWrapMethod({ type });
    }
  };
  const setColor = (c: string) => {
    if (HEX.test(c)) setWrapMethod({ type: 'solidColor', color: c.toLowerCase() });
  };

  return (
    <div data-testid="wrap-panel" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <Label>{t('wrap.method')}</Label>
      <div role="group" style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 4 }}>
        {METHODS.map((m) => (
          <button
            key={m.type}
            type="button"
            data-testid={`wrap-${m.type}`}
            aria-pressed={wrap.type === m.type}
            onClick={() => choose(m.type)}
            style={{
              padding: '6px 4px',
              borderRadius: 4,
              cursor: 'pointer',
              border: `1px solid ${wrap.type === m.type ? 'var(--vrl-accent)' : 'var(--vrl-border)'}`,
              background: wrap.type === m.type ? 'var(--vrl-accent-subtle)' : 'transparent',
              color: 'var(--vrl-text-primary)',
            }}
          >
            {t(m.key)}
          </button>
        ))}
      </div>
      {color !== null && (
        <div data-testid="wrap-color">
          <Label htmlFor="vrl-wrap-hex">{t('wrap.color')}</Label>
          <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
            <input
              type="color"
              aria-label={t('wrap.color')}
              value={color}
              onChange={(e) => setColor(e.target.value)}
              style={{ width: 32, height: 26, padding: 0, border: 'none', background: 'none' }}
            />
            <input
              id="vrl-wrap-hex"
              data-testid="wrap-hex"
              aria-label={t('wrap.hex')}
              value={hexText}
              maxLength={7}
              spellCheck={false}
              onChange={(e) => {
                const v = e.target.value.startsWith('#') ? e.target.value : `#${e.target.value}`;
                setHexText(v);
                setColor(v);
              }}
              onBlur={() => setHexText(color)}
              style={{ width: 80, fontFamily: 'monospace' }}
            />
          </div>
          <div role="group" aria-label={t('wrap.swatches')} style={{ display: 'flex', gap: 6, marginTop: 6 }}>
            {SWATCHES.map((s) => (
              <button
                key={s}
                type="button"
                title={s}
                aria-label={s}
                aria-pressed={color === s}
                data-testid={`wrap-swatch-${s.slice(1)}`}
                onClick={() => setColor(s)}
                style={{
                  width: 24,
                  height: 24,
                  borderRadius: 4,
                  background: s,
                  cursor: 'pointer',
                  border: color === s ? '2px solid var(--vrl-accent)' : '1px solid var(--vrl-border)',
                }}
              />
            ))}
          </div>
        </div>
      )}
      {wrap.type === 'imageWrap' && <div style={muted}>{t('wrap.imageWrapDesc')}</div>}
      {wrap.type === 'mirror' && (
        <div data-testid="wrap-feather">
          <Label htmlFor="vrl-wrap-feather">
            {t('wrap.feather')}: <span data-testid="wrap-feather-value">{`${feather} px`}</span>
          </Label>
          <input
            id="vrl-wrap-feather"
            type="range"
            min={0}
            max={10}
            step={1}
            value={feather}
            onChange={(e) => setFeather(Number(e.target.value))}
            style={{ width: '100%', accentColor: '#c49a5c' }}
          />
        </div>
      )}
    </div>
  );
}
