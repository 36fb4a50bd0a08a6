// The preferences: theme, unit, font size, calibration profile and language; every choice applies at once.
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { percentHintValues } from '../../logic/calibration';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { CalibrationDialog } from '../calibration/CalibrationDialog';
import { CloseIcon } from '../app/icons';
import { DialogFrame } from './DialogFrame';

export interface SettingsDialogProps {
  open: boolean;
  onClose: () => void;
}

interface Choice<V extends string> {
  value: V;
  label: string;
}

function Segmented<V extends string>({ label, value, choices, onPick, name }: { label: string; value: V; choices: Choice<V>[]; onPick: (v: V) => void; name: string }) {
  return (
    <div className="vrl-settings-section">
      <div className="vrl-settings-label">{label}</div>
      <div className="vrl-segmented" role="group" aria-label={label} data-setting={name}>
        {choices.map((c) => (
          <button
            key={c.value}
            type="button"
            className={`vrl-segment vrl-focus${c.value === value ? ' vrl-segment-on' : ''}`}
            aria-pressed={c.value === value}
            data-value={c.value}
            onClick={() => onPick(c.value)}
          >
            {c.label}
          </button>
        ))}
      </div>
    </div>
  );
}

export function SettingsDialog({ open, onClose }: SettingsDialogProps) {
  const { t, i18n } = useTranslation();
  const titleId = useId();
  const [calibrationOpen, setCalibrationOpen] = useState(false);
  const theme = useCanvasStore((s) => s.theme);
  const fontSize = useCanvasStore((s) => s.fontSize);
  const units = useCanvasStore((s) => s.units);
  const activeId = useCanvasStore((s) => s.activeCalibrationProfileId);
  const profiles = useCanvasStore((s) => s.calibrationProfiles);

  useEffect(() => {
    if (!open) {
      setCalibrationOpen(false);
      return;
    }
    Promise.resolve(useCanvasStore.getState().loadCalibrationProfiles()).catch(() => {});
  }, [open]);

  const active = profiles.find((p) => p.id === activeId) ?? null;
  const s = useCanvasStore.getState;

  return (
    <>
      <DialogFrame
        open={open}
        onClose={onClose}
        labelledBy={titleId}
        active={!calibrationOpen}
        zIndex={100}
        cardClassName="vrl-settings"
        testId="settings-dialog"
      >
        <div className="vrl-dialog-header">
          <h2 id={titleId} className="vrl-dialog-title">
            {t('settings.title')}
          </h2>
          <button type="button" className="vrl-icon-btn vrl-focus" aria-label={t('settings.close')} onClick={onClose}>
            <CloseIcon size={14} />
          </button>
        </div>
        <div className="vrl-settings-body">
          <Segmented
            name="theme"
            label={t('settings.appearance')}
            value={theme}
            choices={[
              { value: 'dark', label: t('settings.dark') },
              { value: 'light', label: t('settings.light') },
              { value: 'system', label: t('settings.system') },
            ]}
            onPick={(v) => s().setTheme(v)}
          />
          <Segmented
            name="units"
            label={t('settings.unit')}
            value={units}
            choices={[
              { value: 'metric', label: 'mm' },
              { value: 'imperial', label: 'inch' },
            ]}
            onPick={(v) => s().setUnits(v)}
          />
          <Segmented
            name="fontSize"
            label={t('settings.fontSize')}
            value={fontSize}
            choices={[
              { value: 'small', label: t('settings.small') },
              { value: 'medium', label: t('settings.medium') },
              { value: 'large', label: t('settings.large') },
            ]}
            onPick={(v) => s().setFontSize(v)}
          />
          <div className="vrl-settings-section">
            <div className="vrl-settings-label">{t('calibration.title')}</div>
            <div className="vrl-settings-row">
              <select
                className="vrl-select vrl-focus"
                aria-label={t('calibration.title')}
                value={activeId ?? ''}
                onChange={(e) => s().setActiveCalibrationProfileId(e.target.value === '' ? null : e.target.value)}
              >
                <option value="">{t('calibration.noCompensation')}</option>
                {profiles.map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.name}
                  </option>
                ))}
              </select>
              <button type="button" className="vrl-btn vrl-btn-secondary vrl-focus" onClick={() => setCalibrationOpen(true)}>
                {t('calibration.manage')}
              </button>
            </div>
            {active && (
              <div className="vrl-settings-hint">
                {t('calibration.activeHint', percentHintValues(active.factorLength, active.factorWidth))}
              </div>
            )}
          </div>
          <Segmented
            name="language"
            label={t('settings.language')}
            value={i18n.language}
            choices={[
              { value: 'de', label: 'Deutsch' },
              { value: 'en', label: 'English' },
            ]}
            onPick={(v) => void i18n.changeLanguage(v)}
          />
        </div>
      </DialogFrame>
      {open && <CalibrationDialog open={calibrationOpen} onClose={() => setCalibrationOpen(false)} />}
    </>
  );
}
