// Editing a stored profile: name, measured values or factors, default orientation, roll width, notes.
import { useTranslation } from 'react-i18next';
import {
  blurFactor,
  editFactor,
  editMeasured,
  editRollWidth,
  editorFactor,
  factorFieldText,
  formatDisplayLength,
  hasTestSize,
  percentHintValues,
  type Direction,
  type EditorForm,
  type OrientationChoice,
} from '../../logic/calibration';
import { unitLabel } from '../../logic/units';
import type { CalibrationProfile } from '../../types/records';
import { DecimalField, TextField } from './DecimalField';
import { RollWidthField } from './RollWidthField';

export interface ProfileEditorProps {
  profile: CalibrationProfile;
  form: EditorForm;
  onChange: (form: EditorForm) => void;
  onCancel: () => void;
  onSave: () => void;
  saving: boolean;
  saveError: string | null;
}

const orientations = [
  { value: null, key: 'calibration.defaultOrientationAsk' },
  { value: 'lengthwise', key: 'calibration.defaultOrientationLengthwise' },
  { value: 'crosswise', key: 'calibration.defaultOrientationCrosswise' },
] as const satisfies readonly { value: OrientationChoice; key: string }[];

export function ProfileEditor({ profile, form, onChange, onCancel, onSave, saving, saveError }: ProfileEditorProps) {
  const { t } = useTranslation();
  const units = form.units;
  const unit = unitLabel(units);
  const l = formatDisplayLength(profile.testLengthMm, units);
  const w = formatDisplayLength(profile.testWidthMm, units);
  const withTest = { length: hasTestSize(profile, 'length'), width: hasTestSize(profile, 'width') };
  const factors = { length: editorFactor(form, profile, 'length'), width: editorFactor(form, profile, 'width') };
  const invalid = t('calibration.invalidNumber');
  // A touched direction that gives no factor says so beside the field the user works in.
  const errorOf = (dir: Direction, field: 'measured' | 'factor') =>
    Number.isFinite(factors[dir]) || (withTest[dir] ? field !== 'measured' : field !== 'factor') ? undefined : invalid;

  return (
    <div className="vrl-cal-editor" data-testid="cal-editor">
      <h3>{t('calibration.editTitle')}</h3>
      <TextField label={t('calibration.profileName')} value={form.name} onChange={(name) => onChange({ ...form, name })} testId="cal-edit-name" />
      {withTest.length && withTest.width ? (
        <div className="vrl-cal-box">{t('calibration.editTargetSize', { l, w, unit })}</div>
      ) : (
        <div className="vrl-cal-box" data-testid="cal-factors-only">{t('calibration.factorsOnlyHint')}</div>
      )}
      <div className="vrl-cal-pair">
        {withTest.length && (
          <DecimalField
            label={t('calibration.measuredLength', { unit, soll: l })}
            value={form.measuredLength}
            onChange={(text) => onChange(editMeasured(form, 'length', text))}
            error={errorOf('length', 'measured')}
            testId="cal-edit-measured-length"
          />
        )}
        {withTest.width && (
          <DecimalField
            label={t('calibration.measuredWidth', { unit, soll: w })}
            value={form.measuredWidth}
            onChange={(text) => onChange(editMeasured(form, 'width', text))}
            error={errorOf('width', 'measured')}
            testId="cal-edit-measured-width"
          />
        )}
      </div>
      <div className="vrl-cal-pair">
        <DecimalField
          label={t('calibration.factorLength')}
          value={factorFieldText(form, profile, 'length')}
          onChange={(text) => onChange(editFactor(form, profile, 'length', text))}
          onBlur={() => onChange(blurFactor(form, profile, 'length'))}
          error={errorOf('length', 'factor')}
          testId="cal-edit-factor-length"
        />
        <DecimalField
          label={t('calibration.factorWidth')}
          value={factorFieldText(form, profile, 'width')}
          onChange={(text) => onChange(editFactor(form, profile, 'width', text))}
          onBlur={() => onChange(blurFactor(form, profile, 'width'))}
          error={errorOf('width', 'factor')}
          testId="cal-edit-factor-width"
        />
      </div>
      <div className="vrl-cal-box" data-testid="cal-edit-hint">
        {t(
          'calibration.activeHint',
          percentHintValues(Number.isFinite(factors.length) ? factors.length : 1, Number.isFinite(factors.width) ? factors.width : 1),
        )}
      </div>
      <div className="vrl-cal-label">{t('calibration.defaultOrientationLabel')}</div>
      <div className="vrl-cal-grid three">
        {orientations.map((o) => (
          <button
            key={o.key}
            type="button"
            className={`vrl-cal-choice vrl-focus${form.defaultOrientation === o.value ? ' on' : ''}`}
            aria-pressed={form.defaultOrientation === o.value}
            data-testid={`cal-orientation-${o.value ?? 'ask'}`}
            onClick={() => onChange({ ...form, defaultOrientation: o.value })}
          >
            {t(o.key)}
          </button>
        ))}
      </div>
      <p className="vrl-cal-help">{t('calibration.defaultOrientationHint')}</p>
      <RollWidthField value={form.rollWidth} units={units} onChange={(text) => onChange(editRollWidth(form, text))} />
      <TextField
        label={t('calibration.notes')}
        value={form.notes}
        placeholder={t('calibration.notesPlaceholder')}
        multiline
        onChange={(notes) => onChange({ ...form, notes })}
        testId="cal-edit-notes"
      />
      {saveError && (
        <p className="vrl-cal-error block" role="alert" data-testid="cal-save-error">
          {saveError}
        </p>
      )}
      <div className="vrl-cal-actions">
        <button type="button" className="vrl-cal-button vrl-focus" data-testid="cal-edit-cancel" onClick={onCancel}>
          {t('calibration.cancel')}
        </button>
        <button
          type="button"
          className="vrl-cal-button primary vrl-focus"
          data-testid="cal-edit-save"
          disabled={saving || !Number.isFinite(factors.length) || !Number.isFinite(factors.width)}
          onClick={onSave}
        >
          {t('calibration.save')}
        </button>
      </div>
    </div>
  );
}
