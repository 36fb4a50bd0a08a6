// The logo library: the logos kept for the white back margin, the chosen one and its placement.
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { dialog, invoke } from '../../bridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { LogoPosition, LogoProfile } from '../../types/records';
import { Label, Segmented, muted } from './panelKit';

const LOGO_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }];
const SLIDER_ACCENT = '#c49a5c';

/** The file's name without its last extension ("Logo" when nothing is left). */
export function logoNameOf(path: string): string {
  const file = path.slice(path.lastIndexOf('/') + 1);
  const dot = file.lastIndexOf('.');
  const stem = dot > 0 ? file.slice(0, dot) : dot === 0 ? '' : file;
  return stem === '' ? 'Logo' : stem;
}

export function BacksideLogoPanel() {
  const { t } = useTranslation();
  const selected = useCanvasStore((s) => s.selectedLogoProfile);
  const setSelectedLogoProfile = useCanvasStore((s) => s.setSelectedLogoProfile);
  const [logos, setLogos] = useState<LogoProfile[]>([]);
  const [uploading, setUploading] = useState(false);

  const reload = useCallback(async () => {
    let list: LogoProfile[];
    try {
      list = await invoke('list_logos', {});
    } catch (e) {
      console.error('Failed to load logos:', e);
      return;
    }
    setLogos(list);
    const current = useCanvasStore.getState().selectedLogoProfile;
    if (current && !list.some((l) => l.id === current.id)) {
      useCanvasStore.getState().setSelectedLogoProfile(null);
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  const choose = (logo: LogoProfile) => {
    setSelectedLogoProfile(selected?.id === logo.id ? null : logo);
  };

  const add = async () => {
    let chosen: string | string[] | null;
    try {
      chosen = await dialog.open({ multiple: false, filters: LOGO_FILTERS, title: t('backside.dialogTitle') });
    } catch (e) {
      console.error('Upload failed:', e);
      return;
    }
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return;
    setUploading(true);
    try {
      const profile = await invoke('upload_logo', { sourcePath: path, name: logoNameOf(path) });
      setSelectedLogoProfile(profile);
      await reload();
    } catch (e) {
      console.error('Upload failed:', e);
    } finally {
      setUploading(false);
    }
  };

  const remove = async (logo: LogoProfile) => {
    try {
      await invoke('delete_logo', { logoId: logo.id });
      if (useCanvasStore.getState().selectedLogoProfile?.id === logo.id) setSelectedLogoProfile(null);
      await reload();
    } catch (e) {
      console.error('Delete failed:', e);
    }
  };

  const update = async (changes: Partial<LogoProfile>) => {
    if (!selected) return;
    const profile = { ...selected, ...changes };
    try {
      await invoke('update_logo', { profile });
      setSelectedLogoProfile(profile);
      await reload();
    } catch (e) {
      console.error('Update failed:', e);
    }
  };

  return (
    <div data-testid="backside-panel" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <div style={muted}>{t('backside.description')}</div>
      {logos.length > 0 && (
        <div role="listbox" aria-label={t('backside.library')} data-testid="logo-list" style={{ display: 'flex', flexDirection: 'column', gap: 2 }}>
          {logos.map((logo) => {
            const isSelected = selected?.id === logo.id;
            return (
              <div
                key={logo.id}
                role="option"
                aria-selected={isSelected}
                data-testid="logo-row"
                data-logo-id={logo.id}
                onClick={() => choose(logo)}
                style={{
                  display: 'flex',
                  alignItems: 'center',
                  gap: 8,
                  padding: 4,
                  borderRadius: 4,
                  cursor: 'pointer',
                  background: isSelected ? 'var(--vrl-bg-surface)' : 'transparent',
                  border: `1px solid ${isSelected ? 'var(--vrl-accent)' : 'transparent'}`,
                }}
              >
                <img
                  src={logo.thumbnailDataUrl}
                  alt={logo.name}
                  draggable={false}
                  style={{ width: 32, height: 32, objectFit: 'contain', background: 'var(--vrl-bg-deep)', borderRadius: 2 }}
                />
                <span style={{ flex: 1, minWidth: 0, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
                  {logo.name}
                </span>
                <button
                  type="button"
                  title={t('backside.deleteLogo')}
                  aria-label={t('backside.deleteLogo')}
                  data-testid="logo-delete"
                  onClick={(e) => {
                    e.stopPropagation();
                    void remove(logo);
                  }}
                  style={{ border: 'none', background: 'none', color: 'var(--vrl-red)', cursor: 'pointer', fontSize: '1rem' }}
                >
                  x
                </button>
              </div>
            );
          })}
        </div>
      )}
      <button
        type="button"
        data-testid="logo-add"
        disabled={uploading}
        onClick={() => void add()}
        style={{
          width: '100%',
          padding: '6px 8px',
          borderRadius: 4,
          border: '1px dashed var(--vrl-border)',
          background: 'transparent',
          color: 'var(--vrl-text-primary)',
          cursor: uploading ? 'default' : 'pointer',
        }}
      >
        {uploading ? t('common.loading') : `+ ${t('backside.addLogo')}`}
      </button>
      {selected && (
        <div data-testid="logo-editor" style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
          <div style={{ fontWeight: 600 }}>{selected.name}</div>
          <Label>{t('backside.logoPosition')}</Label>
          <Segmented<LogoPosition>
            testId="logo-position"
            value={selected.position}
            onChange={(position) => void update({ position })}
            options={[
              { value: 'bottomCenter', label: t('backside.bottomCenter') },
              { value: 'topCenter', label: t('backside.topCenter') },
            ]}
          />
          <Label htmlFor="vrl-logo-size">{`${t('backside.scale')}: ${selected.sizePercent}%`}</Label>
          <input
            id="vrl-logo-size"
            data-testid="logo-size"
            type="range"
            min={10}
            max={100}
            step={1}
            value={selected.sizePercent}
            onChange={(e) => void update({ sizePercent: Number(e.target.value) })}
            style={{ width: '100%', accentColor: SLIDER_ACCENT }}
          />
          <div style={muted}>{t('backside.sizeHint')}</div>
          <Label htmlFor="vrl-logo-opacity">{`${t('collage.opacity')}: ${selected.opacity}%`}</Label>
          <input
            id="vrl-logo-opacity"
            data-testid="logo-opacity"
            type="range"
            min={10}
            max={100}
            step={1}
            value={selected.opacity}
            onChange={(e) => void update({ opacity: Number(e.target.value) })}
            style={{ width: '100%', accentColor: SLIDER_ACCENT }}
          />
        </div>
      )}
      {!selected && logos.length === 0 && <div style={muted}>{t('backside.noLogo')}</div>}
    </div>
  );
}
