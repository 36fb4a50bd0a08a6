// The roll width of the wizard's last step and of the editor: typed in the display unit, with the
// bounds' warning or the help text beneath. An invalid value does not block saving.
import { useTranslation } from 'react-i18next';
import { isRollWidthInvalid, type Units } from '../../logic/calibration';
import { unitLabel } from '../../logic/units';
import { DecimalField } from './DecimalField';

export function RollWidthField({ value, units, onChange }: { value: string; units: Units; onChange: (text: string) => void }) {
  const { t } = useTranslation();
  const imperial = units === 'imperial';
  const invalid = isRollWidthInvalid(value, units);
  return (
    <div className="vrl-cal-roll">
      <DecimalField
        label={t(imperial ? 'calibration.rollWidthLabelImperial' : 'calibration.rollWidthLabel')}
        value={value}
        onChange={onChange}
        placeholder={t(imperial ? 'calibration.rollWidthPlaceholderImperial' : 'calibration.rollWidthPlaceholder')}
        suffix={unitLabel(units)}
        error={invalid ? t(imperial ? 'calibration.rollWidthInvalidImperial' : 'calibration.rollWidthInvalid') : null}
        testId="cal-roll-width"
      />
      {!invalid && <p className="vrl-cal-help">{t('calibration.rollWidthHelp')}</p>}
    </div>
  );
}
