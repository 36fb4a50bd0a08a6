// Presets: pick one, save the current set-up as a new one, update or delete a user preset.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { presetDiffers } from '../../stores/canvas/presetSlice';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { ConfirmDialog } from '../dialogs/ConfirmDialog';
import { Label, muted } from './panelKit';

type Pending = 'none' | 'update' | 'delete';

const buttonStyle = {
  padding: '4px 10px',
  borderRadius: 4,
  border: '1px solid var(--vrl-border)',
  background: 'transparent',
  color: 'var(--vrl-text-primary)',
  cursor: 'pointer',
} as const;

export function PresetsPanel() {
  const { t } = useTranslation();
  const presets = useCanvasStore((s) => s.presets);
  const activePresetId = useCanvasStore((s) => s.activePresetId);
  const config = useCanvasStore((s) => s.config);
  const feather = useCanvasStore((s) => s.feather);
  const loadPresets = useCanvasStore((s) => s.loadPresets);
  const applyPreset = useCanvasStore((s) => s.applyPreset);
  const saveCurrentAsPreset = useCanvasStore((s) => s.saveCurrentAsPreset);
  const deletePreset = useCanvasStore((s) => s.deletePreset);

  const [formOpen, setFormOpen] = useState(false);
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [pending, setPending] = useState<Pending>('none');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    void loadPresets();
  }, [loadPresets]);
  useEffect(() => {
    if (formOpen) nameRef.current?.focus();
  }, [formOpen]);

  const active = presets.find((p) => p.id === activePresetId) ?? null;
  const builtIn = presets.filter((p) => p.isBuiltIn);
  const user = presets.filter((p) => !p.isBuiltIn);
  const modified = active ? presetDiffers(active, { config, feather }) : false;

  const submit = async () => {
    const n = name.trim();
    if (n === '' || busy) return;
    setBusy(true);
    const outcome = await saveCurrentAsPreset(n, description.trim());
    setBusy(false);
    if (outcome.saved) {
      setName('');
      setDescription('');
      setFormOpen(false);
      setError(null);
    } else {
      // The form stays as typed so the user can try again.
      setError(t('presets.saveFailed', { error: outcome.error }));
    }
  };

  const confirmUpdate = async () => {
    if (!active) return;
    const oldId = active.id;
    const outcome = await saveCurrentAsPreset(active.name, active.description ?? '');
    if (outcome.saved) {
      await deletePreset(oldId);
      setError(null);
    } else {
      setError(t('presets.updateFailed', { error: outcome.error }));
    }
    setPending('none');
  };

  const confirmDelete = async () => {
    if (active && !active.isBuiltIn) await deletePreset(active.id);
    setPending('none');
  };

  const dash = ' \u2013 ';
  return (
    <div data-testid="presets-panel" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <div>
        <Label htmlFor="vrl-preset-select">{t('presets.label')}</Label>
        <select
          id="vrl-preset-select"
          data-testid="preset-select"
          value={active ? active.id : ''}
          onChange={(e) => {
            const p = presets.find((x) => x.id === e.target.value);
            if (p) applyPreset(p);
          }}
          style={{ width: '100%', boxSizing: 'border-box' }}
        >
          <option value="">{t('presets.custom')}</option>
          {builtIn.length > 0 && (
            <optgroup label={t('presets.builtIn')}>
              {builtIn.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </optgroup>
          )}
          {user.length > 0 && (
            <optgroup label={t('presets.userPresets')}>
              {user.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </optgroup>
          )}
        </select>
      </div>
      {active?.description && (
        <div data-testid="preset-description" style={muted}>
          {active.description}
        </div>
      )}
      <div style={{ display: 'flex', gap: 6 }}>
        <button type="button" data-testid="preset-save-toggle" style={buttonStyle} onClick={() => setFormOpen((o) => !o)}>
          {formOpen ? t('confirm.cancel') : t('common.save')}
        </button>
        {active && !active.isBuiltIn && (
          <>
            <button
              type="button"
              data-testid="preset-update"
              disabled={!modified}
              title={modified ? t('common.update') : t('confirm.noChanges')}
              onClick={() => setPending('update')}
              style={{
                ...buttonStyle,
                borderColor: modified ? 'var(--vrl-accent)' : 'var(--vrl-border)',
                color: modified ? 'var(--vrl-accent)' : 'var(--vrl-text-muted)',
                cursor: modified ? 'pointer' : 'default',
              }}
            >
              {t('common.update')}
            </button>
            <button
              type="button"
              data-testid="preset-delete"
              onClick={() => setPending('delete')}
              style={{ ...buttonStyle, color: 'var(--vrl-red)', borderColor: 'var(--vrl-red)' }}
            >
              {t('presets.delete')}
            </button>
          </>
        )}
      </div>
      {error && (
        <div role="alert" data-testid="preset-error" style={{ color: 'var(--vrl-red)', fontSize: '0.85rem' }}>
          {error}
        </div>
      )}
      {formOpen && (
        <form
          data-testid="preset-form"
          onSubmit={(e) => {
            e.preventDefault();
            void submit();
          }}
          style={{
            display: 'flex',
            flexDirection: 'column',
            gap: 4,
            padding: 8,
            borderRadius: 4,
            background: 'var(--vrl-bg-raised)',
            border: '1px solid var(--vrl-border)',
          }}
        >
          <Label htmlFor="vrl-preset-name">{t('presets.name')}</Label>
          <input
            id="vrl-preset-name"
            ref={nameRef}
            data-testid="preset-name"
            value={name}
            placeholder={t('presets.namePlaceholder')}
            onChange={(e) => setName(e.target.value)}
          />
          <Label htmlFor="vrl-preset-description">{t('presets.description')}</Label>
          <input
            id="vrl-preset-description"
            data-testid="preset-description-input"
            value={description}
            placeholder={t('presets.descPlaceholder')}
            onChange={(e) => setDescription(e.target.value)}
          />
          <button
            type="submit"
            data-testid="preset-submit"
            disabled={name.trim() === '' || busy}
            style={{
              ...buttonStyle,
              marginTop: 4,
              background: 'var(--vrl-accent)',
              borderColor: 'var(--vrl-accent)',
              color: 'var(--vrl-accent-text)',
              opacity: name.trim() === '' ? 0.5 : 1,
            }}
          >
            {t('presets.save')}
          </button>
        </form>
      )}
      <ConfirmDialog
        open={pending === 'update' && active !== null}
        title={t('confirm.updatePreset')}
        message={`"${active?.name ?? ''}"${dash}${t('confirm.updatePresetMsg')}`}
        confirmLabel={t('common.update')}
        onConfirm={confirmUpdate}
        onCancel={() => setPending('none')}
      />
      <ConfirmDialog
        open={pending === 'delete' && active !== null}
        title={t('confirm.deletePreset')}
        message={`"${active?.name ?? ''}"${dash}${t('confirm.deletePresetMsg')}`}
        confirmLabel={t('presets.delete')}
        danger
        onConfirm={confirmDelete}
        onCancel={() => setPending('none')}
      />
    </div>
  );
}
