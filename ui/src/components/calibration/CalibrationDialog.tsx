// The calibration profiles: the active choice, the four-step wizard for a new profile and the
// editor of a stored one. Its state lives as long as the settings dialog that shows it.
import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../../bridge';
import { DialogFrame } from '../dialogs/DialogFrame';
import { CloseIcon } from '../app/icons';
import {
  adaptWizardState,
  defaultWizardState,
  editedProfile,
  editorFormFor,
  editorFormInUnits,
  loadWizardProgress,
  normalizeUnits,
  percentHintValues,
  storeWizardProgress,
  wizardProfile,
  wizardTestSize,
  type CalibrationWizardState,
  type EditorForm,
} from '../../logic/calibration';
import { lastPathComponent, saveFilterFor, withFormatExtension } from '../../logic/fileNames';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { CalibrationProfile } from '../../types/records';
import { CalibrationWizard } from './CalibrationWizard';
import { ProfileEditor } from './ProfileEditor';
import { activateProfile, deleteProfile } from './profileActions';
import './calibration.css';

export interface CalibrationDialogProps {
  open: boolean;
  onClose: () => void;
}

type View = 'list' | 'wizard' | 'edit';

/** The web view's confirmation box: a native question in the shell, answered asynchronously. */
async function confirmBox(message: string): Promise<boolean> {
  return Boolean(await Promise.resolve(window.confirm(message) as boolean | Promise<boolean>));
}

function errorText(e: unknown): string {
  return typeof e === 'string' ? e : e instanceof Error ? e.message : String(e);
}

const PencilIcon = () => (
  <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
    <path d="M4 20h4L19 9l-4-4L4 16z" />
    <path d="M13.5 6.5l4 4" />
  </svg>
);

export function CalibrationDialog({ open, onClose }: CalibrationDialogProps) {
  const { t, i18n } = useTranslation();
  const titleId = useId();
  const profiles = useCanvasStore((s) => s.calibrationProfiles);
  const activeId = useCanvasStore((s) => s.activeCalibrationProfileId);
  const units = normalizeUnits(useCanvasStore((s) => s.units));

  const [view, setView] = useState<View>('list');
  const [wizard, setWizard] = useState<CalibrationWizardState>(defaultWizardState);
  const [resumed, setResumed] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string | null>(null);
  // The file name of the pattern saved last, so the step shows that the save worked.
  const [exportedName, setExportedName] = useState<string | null>(null);
  const [editing, setEditing] = useState<CalibrationProfile | null>(null);
  const [form, setForm] = useState<EditorForm | null>(null);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  // The stored progress behind the banner, read again whenever it may have changed.
  const [paused, setPaused] = useState<CalibrationWizardState | null>(null);
  const viewRef = useRef(view);
  viewRef.current = view;

  useEffect(() => {
    if (!open) return;
    setPaused(loadWizardProgress());
    useCanvasStore.getState().loadCalibrationProfiles().catch(() => {});
  }, [open]);

  // Lengths typed in one unit stay the same lengths when the unit setting changes.
  useEffect(() => {
    setWizard((s) => adaptWizardState(s, units));
    setForm((f) => (f && editing ? editorFormInUnits(f, editing, units) : f));
  }, [units, editing]);

  if (!open) return null;

  const close = () => {
    // The shared frame sends Escape and a backdrop click as one request; the click closes only the list.
    if (window.event?.type === 'click' && viewRef.current !== 'list') return;
    onClose();
  };

  const startWizard = () => {
    const progress = loadWizardProgress();
    setWizard(adaptWizardState(progress ?? defaultWizardState, units));
    setResumed(progress !== null);
    setExportError(null);
    setSaveError(null);
    setView('wizard');
  };

  const resetWizard = () => {
    storeWizardProgress(null);
    setWizard(adaptWizardState(defaultWizardState, units));
    setResumed(false);
    setPaused(null);
  };

  const discardProgress = async () => {
    if (!(await confirmBox(t('calibration.confirmDiscardProgress')))) return;
    resetWizard();
  };

  const cancelWizard = async () => {
    if (resumed && !(await confirmBox(t('calibration.confirmDiscardProgress')))) return;
    resetWizard();
    setView('list');
  };

  const continueLater = () => {
    storeWizardProgress(wizard, units);
    setPaused(loadWizardProgress());
    setView('list');
  };

  const exportPattern = async () => {
    setExportError(null);
    setExportedName(null);
    setExporting(true);
    try {
      const size = wizardTestSize(wizard, units);
      const chosen = await invoke('plugin:dialog|save', {
        title: t('calibration.saveDialogTitle'),
        defaultPath: `calibration-${size.lengthMm}x${size.widthMm}-${wizard.variant}.jpg`,
        filters: [saveFilterFor('jpeg')],
      });
      if (!chosen) return;
      const outputPath = withFormatExtension(chosen, 'jpeg');
      await invoke('export_calibration_pattern', {
        widthMm: size.widthMm,
        heightMm: size.lengthMm,
        variant: wizard.variant,
        lang: i18n.language || 'de',
        unit: units,
        // GTK's chooser adds no extension itself.
        outputPath,
      });
      setExportedName(lastPathComponent(outputPath));
    } catch (e) {
      setExportError(errorText(e));
    } finally {
      setExporting(false);
    }
  };

  const saveWizardProfile = async () => {
    if (saving) return;
    setSaving(true);
    setSaveError(null);
    try {
      const stored = await useCanvasStore.getState().saveCalibrationProfile(wizardProfile(wizard, units));
      await activateProfile(stored.id);
      resetWizard();
      setView('list');
    } catch (e) {
      setSaveError(t('calibration.saveFailed', { error: errorText(e) }));
    } finally {
      setSaving(false);
    }
  };

  const openEditor = (p: CalibrationProfile) => {
    setEditing(p);
    setForm(editorFormFor(p, units));
    setSaveError(null);
    setView('edit');
  };

  const closeEditor = () => {
    setEditing(null);
    setForm(null);
    setView('list');
  };

  const saveEdit = async () => {
    if (!editing || !form || saving) return;
    const record = editedProfile(form, editing);
    if (!record) return;
    setSaving(true);
    setSaveError(null);
    try {
      await useCanvasStore.getState().saveCalibrationProfile(record);
      closeEditor();
    } catch (e) {
      setSaveError(t('calibration.saveFailed', { error: errorText(e) }));
    } finally {
      setSaving(false);
    }
  };

  const askDelete = async (p: CalibrationProfile) => {
    if (!(await confirmBox(t('calibration.confirmDelete', { name: p.name })))) return;
    await deleteProfile(p.id).catch(() => {});
  };

  const activate = (id: string | null) => {
    activateProfile(id).catch((e) => console.error('Failed to save settings:', e));
  };

  return (
    <DialogFrame
      open
      onClose={close}
      labelledBy={titleId}
      zIndex={110}
      cardClassName="vrl-cal-card"
      cardStyle={{ width: 460, maxWidth: '90%' }}
      testId="calibration-dialog"
    >
      <header className="vrl-cal-header">
        <h2 id={titleId}>{t('calibration.title')}</h2>
        <button type="button" className="vrl-cal-icon vrl-focus" aria-label={t('calibration.close')} data-testid="cal-close-x" onClick={onClose}>
          <CloseIcon size={16} />
        </button>
      </header>

      <div className="vrl-cal-body vrl-scrollbar" data-view={view}>
        {view === 'list' && (
          <>
            <p className="vrl-cal-intro">{t('calibration.intro')}</p>
            {paused && (
              <div className="vrl-cal-banner" data-testid="cal-resume-banner">
                <span>{t('calibration.resumeBanner', { step: paused.step })}</span>
                <div>
                  <button type="button" className="vrl-cal-button primary vrl-focus" data-testid="cal-resume" onClick={startWizard}>
                    {t('calibration.resume')}
                  </button>
                  <button type="button" className="vrl-cal-button vrl-focus" data-testid="cal-discard" onClick={() => void discardProgress()}>
                    {t('calibration.discard')}
                  </button>
                </div>
              </div>
            )}
            <div className="vrl-cal-list" data-testid="cal-list">
              <button
                type="button"
                className={`vrl-cal-row vrl-focus${activeId === null ? ' active' : ''}`}
                data-testid="cal-none"
                data-active={activeId === null}
                onClick={() => activate(null)}
              >
                <span className="vrl-cal-row-name">
                  {t('calibration.noCompensation')}
                  {activeId === null && <span className="vrl-cal-check"> ✓</span>}
                </span>
                <span className="vrl-cal-row-hint">{t('calibration.noCompensationHint')}</span>
              </button>
              {profiles.length > 0 && <hr className="vrl-cal-divider" />}
              {profiles.map((p) => {
                const active = p.id === activeId;
                const hint = t('calibration.activeHint', percentHintValues(p.factorLength, p.factorWidth));
                return (
                  <div key={p.id} className="vrl-cal-profile" data-testid="cal-profile" data-id={p.id} data-name={p.name} data-active={active}>
                    <button type="button" className={`vrl-cal-row vrl-focus${active ? ' active' : ''}`} data-testid="cal-select" onClick={() => activate(p.id)}>
                      <span className="vrl-cal-row-name">
                        {p.name}
                        {active && <span className="vrl-cal-check"> ✓</span>}
                      </span>
                      <span className="vrl-cal-row-hint" data-testid="cal-hint">
                        {p.notes !== '' ? `${hint} · ${p.notes}` : hint}
                      </span>
                    </button>
                    <button
                      type="button"
                      className="vrl-cal-icon vrl-focus"
                      title={t('calibration.edit')}
                      aria-label={t('calibration.edit')}
                      data-testid="cal-edit"
                      onClick={() => openEditor(p)}
                    >
                      <PencilIcon />
                    </button>
                    <button
                      type="button"
                      className="vrl-cal-icon danger vrl-focus"
                      title={t('calibration.delete')}
                      aria-label={t('calibration.delete')}
                      data-testid="cal-delete"
                      onClick={() => void askDelete(p)}
                    >
                      <CloseIcon size={14} />
                    </button>
                  </div>
                );
              })}
            </div>
            <div className="vrl-cal-actions">
              <button type="button" className="vrl-cal-button primary vrl-focus" data-testid="cal-new" onClick={startWizard}>
                {'+ '}
                {t('calibration.newProfile')}
              </button>
              <button type="button" className="vrl-cal-button vrl-focus" data-testid="cal-close" onClick={onClose}>
                {t('calibration.close')}
              </button>
            </div>
          </>
        )}

        {view === 'wizard' && (
          <CalibrationWizard
            state={wizard}
            units={units}
            onChange={setWizard}
            exporting={exporting}
            exportError={exportError}
            exportedName={exportedName}
            onExport={() => void exportPattern()}
            onContinueLater={continueLater}
            onCancel={() => void cancelWizard()}
            onSave={() => void saveWizardProfile()}
            saving={saving}
            saveError={saveError}
          />
        )}

        {view === 'edit' && editing && form && (
          <ProfileEditor
            profile={editing}
            form={form}
            onChange={setForm}
            onCancel={closeEditor}
            onSave={() => void saveEdit()}
            saving={saving}
            saveError={saveError}
          />
        )}
      </div>
    </DialogFrame>
  );
}
