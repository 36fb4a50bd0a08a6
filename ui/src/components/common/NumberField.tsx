// A labelled number input: typing stays pending until the focus leaves or Enter is pressed, so a
// half-typed value never reaches the store; the taken value is limited to min … max.
import { useId, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';

export interface NumberFieldProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
  unit?: string;
  min?: number;
  max?: number;
  step?: number;
  disabled?: boolean;
  className?: string;
}

/** The number a text stands for (an empty text is 0), or null when it is none. */
export function parseFieldText(text: string): number | null {
  const t = text.trim();
  if (t === '') return 0;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

export function NumberField({
  label,
  value,
  onChange,
  unit = 'mm',
  min = 0,
  max = 3000,
  step = 1,
  disabled,
  className,
}: NumberFieldProps) {
  const [pending, setPendingState] = useState<string | null>(null);
  // Read by the blur that Enter causes, before the state update lands: the text is taken once.
  const pendingRef = useRef<string | null>(null);
  const setPending = (text: string | null) => {
    pendingRef.current = text;
    setPendingState(text);
  };
  // Text the input cannot read as a number (its value is then ""): dropped, never taken as 0.
  const badRef = useRef(false);
  const focused = useRef(false);
  // A click that gives the focus: its mouseup would put the caret where the pointer is and undo the
  // selection, so the next key would be added to the old number instead of replacing it.
  const clickFocus = useRef(false);
  const id = useId();

  const take = (text: string) => {
    const n = parseFieldText(text);
    if (n === null) return;
    const v = Math.min(max, Math.max(min, n));
    if (v !== value) onChange(v);
  };

  const commit = () => {
    const text = pendingRef.current;
    const bad = badRef.current;
    badRef.current = false;
    setPending(null);
    if (text !== null && !bad) take(text);
  };

  const onInput = (e: ChangeEvent<HTMLInputElement>) => {
    if (focused.current) {
      badRef.current = e.target.validity?.badInput === true;
      setPending(e.target.value);
    }
    // Without the focus (the step arrows): taken at once, but only a real number.
    else if (e.target.value.trim() !== '') take(e.target.value);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    // A number input takes only "." as the decimal sign; the German comma would make the text unreadable.
    if (e.key === ',' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      document.execCommand('insertText', false, '.');
      return;
    }
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
      e.currentTarget.blur();
    }
  };

  return (
    <div className={className ? `vrl-number-field ${className}` : 'vrl-number-field'}>
      <label htmlFor={id}>{label}</label>
      <div className="vrl-number-field__box">
        <input
          id={id}
          type="number"
          className="vrl-focus"
          value={pending ?? String(value)}
          min={min}
          max={max}
          step={step}
          disabled={disabled}
          onChange={onInput}
          onMouseDown={(e) => {
            clickFocus.current = document.activeElement !== e.currentTarget;
          }}
          onMouseUp={(e) => {
            if (!clickFocus.current) return;
            clickFocus.current = false;
            e.preventDefault();
            e.currentTarget.select();
          }}
          onFocus={(e) => {
            focused.current = true;
            e.currentTarget.select();
          }}
          onBlur={() => {
            focused.current = false;
            commit();
          }}
          onKeyDown={onKeyDown}
        />
        {unit && <span className="vrl-number-field__unit">{unit}</span>}
      </div>
    </div>
  );
}

export default NumberField;
