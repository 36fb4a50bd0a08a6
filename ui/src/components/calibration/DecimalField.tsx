// A text field for decimal numbers: a decimal comma reads like a point, and text that is no
// number is shown with an error beside the field instead of being dropped by the input.
import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { isUnreadable } from '../../logic/calibration';

export interface DecimalFieldProps {
  label: ReactNode;
  value: string;
  onChange: (text: string) => void;
  onBlur?: () => void;
  placeholder?: string;
  /** Text beside the field (the unit). */
  suffix?: string;
  /** An error found by the caller; a text that is no number always shows one. */
  error?: string | null;
  disabled?: boolean;
  testId?: string;
}

export function DecimalField({ label, value, onChange, onBlur, placeholder, suffix, error, disabled, testId }: DecimalFieldProps) {
  const { t } = useTranslation();
  const id = useId();
  const shown = error ?? (isUnreadable(value) ? t('calibration.invalidNumber') : null);
  return (
    <div className="vrl-cal-field">
      <label htmlFor={id}>{label}</label>
      <div className="vrl-cal-field-row">
        <input
          id={id}
          type="text"
          inputMode="decimal"
          autoComplete="off"
          spellCheck={false}
          className="vrl-cal-input vrl-focus"
          value={value}
          placeholder={placeholder}
          disabled={disabled}
          aria-invalid={shown ? true : undefined}
          aria-describedby={shown ? `${id}-error` : undefined}
          data-testid={testId}
          onChange={(e) => onChange(e.target.value)}
          onBlur={onBlur}
        />
        {suffix && <span className="vrl-cal-suffix">{suffix}</span>}
        {shown && (
          <span id={`${id}-error`} className="vrl-cal-error" role="alert" data-testid={testId ? `${testId}-error` : undefined}>
            {shown}
          </span>
        )}
      </div>
    </div>
  );
}

export interface TextFieldProps {
  label: ReactNode;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  multiline?: boolean;
  testId?: string;
}

export function TextField({ label, value, onChange, placeholder, multiline, testId }: TextFieldProps) {
  const id = useId();
  return (
    <div className="vrl-cal-field">
      <label htmlFor={id}>{label}</label>
      {multiline ? (
        <textarea
          id={id}
          rows={2}
          className="vrl-cal-input vrl-focus"
          value={value}
          placeholder={placeholder}
          data-testid={testId}
          onChange={(e) => onChange(e.target.value)}
        />
      ) : (
        <input
          id={id}
          type="text"
          className="vrl-cal-input vrl-focus"
          value={value}
          placeholder={placeholder}
          data-testid={testId}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </div>
  );
}
