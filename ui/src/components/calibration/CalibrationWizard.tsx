// The four steps of a new calibration: size and variant, the test pattern, print and dry, the
// measured values. Steps change only through the buttons; none checks the one before.
import { useTranslation } from 'react-i18next';
import {
  chooseWizardSize,
  factorFromMeasured,
  formatDisplayLength,
  isUnreadable,
  percentHintValues,
  testSizesFor,
  wizardSizeIndex,
  wizardTestSize,
  type CalibrationWizardState,
  type Units,
} from '../../logic/calibration';
import { unitLabel } from '../../logic/units';
import { DecimalField, TextField } from './DecimalField';
import { RollWidthField } from './RollWidthField';

export interface CalibrationWizardProps {
  state: CalibrationWizardState;
  units: Units;
  onChange: (next: CalibrationWizardState) => void;
  exporting: boolean;
  exportError: string | null;
  exportedName?: string | null;
  onExport: () => void;
  onContinueLater: () => void;
  onCancel: () => void;
  onSave: () => void;
  saving: boolean;
  saveError: string | null;
}

const variants = ['realistic', 'sparse'] as const;

export function CalibrationWizard(props: CalibrationWizardProps) {
  const { state, units, onChange } = props;
  const { t } = useTranslation();
  const size = wizardTestSize(state, units);
  const params = { l: formatDisplayLength(size.lengthMm, units), w: formatDisplayLength(size.widthMm, units), unit: unitLabel(units) };
  const set = (patch: Partial<CalibrationWizardState>) => onChange({ ...state, ...patch });
  const step = state.step;

  const measuredMissing = state.measuredLength.trim() === '' || state.measuredWidth.trim() === '';
  const measuredUnreadable = isUnreadable(state.measuredLength) || isUnreadable(state.measuredWidth);

  return (
    <div className="vrl-cal-wizard" data-testid="cal-wizard" data-step={step}>
      <div className="vrl-cal-progress" aria-hidden="true">
        {[1, 2, 3, 4].map((n) => (
          <span key={n} className={n <= step ? 'on' : ''} />
        ))}
      </div>

      {step === 1 && (
        <section>
          <h3>{t('calibration.step1Title')}</h3>
          <div className="vrl-cal-label">{t('calibration.testSize')}</div>
          <div className="vrl-cal-grid">
            {testSizesFor(units).map((s, i) => (
              <button
                key={s.labelKey}
                type="button"
                className={`vrl-cal-choice vrl-focus${wizardSizeIndex(state, units) === i ? ' on' : ''}`}
                aria-pressed={wizardSizeIndex(state, units) === i}
                data-testid={`cal-size-${i}`}
                onClick={() => onChange(chooseWizardSize(state, i, units))}
              >
                {t(`calibration.${s.labelKey}` as const)}
              </button>
            ))}
          </div>
          <div className="vrl-cal-label">{t('calibration.variant')}</div>
          <div className="vrl-cal-grid">
            {variants.map((v) => (
              <button
                key={v}
                type="button"
                className={`vrl-cal-choice vrl-focus${state.variant === v ? ' on' : ''}`}
                aria-pressed={state.variant === v}
                data-testid={`cal-variant-${v}`}
                onClick={() => set({ variant: v })}
              >
                {t(`calibration.variant_${v}` as const)}
              </button>
            ))}
          </div>
          <p className="vrl-cal-help">
            {t(state.variant === 'sparse' ? 'calibration.variantHint_sparse' : 'calibration.variantHint_realistic')}
          </p>
        </section>
      )}

      {step === 2 && (
        <section>
          <h3>{t('calibration.step2Title')}</h3>
          <p>{t('calibration.step2Body', params)}</p>
          <button
            type="button"
            className="vrl-cal-button primary wide vrl-focus"
            disabled={props.exporting}
            data-testid="cal-export"
            onClick={props.onExport}
          >
            {t(props.exporting ? 'calibration.exporting' : 'calibration.exportButton')}
          </button>
          {props.exportedName && !props.exporting && (
            <p className="vrl-cal-help" role="status" data-testid="cal-exported">
              {t('calibration.exportedPattern', { name: props.exportedName })}
            </p>
          )}
          {props.exportError && (
            <p className="vrl-cal-error block" role="alert" data-testid="cal-export-error">
              {props.exportError}
            </p>
          )}
        </section>
      )}

      {step === 3 && (
        <section>
          <h3>{t('calibration.step3Title')}</h3>
          <ol className="vrl-cal-steps">
            <li>{t('calibration.step3Item1', params)}</li>
            <li>{t('calibration.step3Item2')}</li>
            <li>{t('calibration.step3Item3')}</li>
            <li>{t('calibration.step3Item4')}</li>
          </ol>
          <p className="vrl-cal-help">{t('calibration.step3LaterHint')}</p>
        </section>
      )}

      {step === 4 && (
        <section>
          <h3>{t('calibration.step4Title')}</h3>
          <p>{t('calibration.step4Body', params)}</p>
          <div className="vrl-cal-pair">
            <DecimalField
              label={t('calibration.measuredLength', { unit: params.unit, soll: params.l })}
              value={state.measuredLength}
              placeholder={params.l}
              onChange={(measuredLength) => set({ measuredLength })}
              testId="cal-measured-length"
            />
            <DecimalField
              label={t('calibration.measuredWidth', { unit: params.unit, soll: params.w })}
              value={state.measuredWidth}
              placeholder={params.w}
              onChange={(measuredWidth) => set({ measuredWidth })}
              testId="cal-measured-width"
            />
          </div>
          <div className="vrl-cal-box" data-testid="cal-computed">
            {t('calibration.computedFactors')}
            {': '}
            {t(
              'calibration.activeHint',
              percentHintValues(
                factorFromMeasured(size.lengthMm, state.measuredLength, units),
                factorFromMeasured(size.widthMm, state.measuredWidth, units),
              ),
            )}
          </div>
          <p className="vrl-cal-help">{t('calibration.anisotropicHint')}</p>
          <TextField
            label={t('calibration.profileName')}
            value={state.name}
            placeholder={t('calibration.profileNamePlaceholder')}
            onChange={(name) => set({ name })}
            testId="cal-name"
          />
          <RollWidthField value={state.rollWidth} units={units} onChange={(rollWidth) => set({ rollWidth })} />
          <TextField
            label={t('calibration.notes')}
            value={state.notes}
            placeholder={t('calibration.notesPlaceholder')}
            onChange={(notes) => set({ notes })}
            testId="cal-notes"
          />
          {props.saveError && (
            <p className="vrl-cal-error block" role="alert" data-testid="cal-save-error">
              {props.saveError}
            </p>
          )}
        </section>
      )}

      {step >= 2 && (
        <button type="button" className="vrl-cal-button dashed wide vrl-focus" data-testid="cal-continue-later" onClick={props.onContinueLater}>
          {t('calibration.continueLater')}
        </button>
      )}

      <div className="vrl-cal-actions">
        {step === 1 ? (
          <button type="button" className="vrl-cal-button vrl-focus" data-testid="cal-cancel" onClick={props.onCancel}>
            {t('calibration.cancel')}
          </button>
        ) : (
          <button type="button" className="vrl-cal-button vrl-focus" data-testid="cal-back" onClick={() => set({ step: step - 1 })}>
            {t('calibration.back')}
          </button>
        )}
        {step < 4 ? (
          <button type="button" className="vrl-cal-button primary vrl-focus" data-testid="cal-next" onClick={() => set({ step: step + 1 })}>
            {t('calibration.next')}
          </button>
        ) : (
          <button
            type="button"
            className="vrl-cal-button primary vrl-focus"
            data-testid="cal-save-profile"
            disabled={measuredMissing || measuredUnreadable || props.saving}
            onClick={props.onSave}
          >
            {t('calibration.saveProfile')}
          </button>
        )}
      </div>
    </div>
  );
}
