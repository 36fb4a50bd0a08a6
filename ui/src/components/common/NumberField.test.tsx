import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { NumberField } from './NumberField';

afterEach(cleanup);

function Harness({ initial = 600, onChange }: { initial?: number; onChange: (v: number) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <NumberField
      label="Breite"
      value={value}
      onChange={(v) => {
        onChange(v);
        setValue(v);
      }}
    />
  );
}

function setup(initial?: number) {
  const onChange = vi.fn();
  render(<Harness initial={initial} onChange={onChange} />);
  const input = screen.getByLabelText('Breite') as HTMLInputElement;
  return { input, onChange };
}

describe('NumberField', () => {
  it('keeps typing pending while focused and takes it, limited, when the focus leaves', () => {
    const { input, onChange } = setup();
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: '50' } });
    fireEvent.change(input, { target: { value: '5000' } });
    expect(onChange).not.toHaveBeenCalled();
    expect(input.value).toBe('5000');
    fireEvent.blur(input);
    expect(onChange).toHaveBeenCalledExactlyOnceWith(3000);
    expect(input.value).toBe('3000');
  });

  it('takes the text on Enter and gives up the focus', () => {
    const { input, onChange } = setup();
    input.focus();
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: '450' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(450);
    expect(document.activeElement).not.toBe(input);
  });

  it.each([
    ['an empty text counts as 0', '', 0],
    ['below min is raised to min', '-20', 0],
    ['a fraction stays', '12.5', 12.5],
  ])('%s', (_what, text, expected) => {
    const { input, onChange } = setup();
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: text } });
    fireEvent.blur(input);
    expect(onChange).toHaveBeenCalledExactlyOnceWith(expected);
  });

  it('takes a change without focus (the step arrows) at once', () => {
    const { input, onChange } = setup();
    fireEvent.change(input, { target: { value: '601' } });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(601);
  });

  it('drops a pending text that is no number and calls nothing for an unchanged value', () => {
    const { input, onChange } = setup();
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: '600' } });
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    expect(input.value).toBe('600');
  });

  it('keeps the whole text selected when a click gives the focus, but not on a later click', () => {
    const { input } = setup();
    const select = vi.spyOn(input, 'select');
    fireEvent.mouseDown(input);
    input.focus();
    expect(fireEvent.mouseUp(input)).toBe(false);
    expect(select).toHaveBeenCalledTimes(2);
    fireEvent.mouseDown(input);
    expect(fireEvent.mouseUp(input)).toBe(true);
    expect(select).toHaveBeenCalledTimes(2);
  });

  it('selects the whole text when it gains the focus', () => {
    const { input } = setup(1234);
    const select = vi.spyOn(input, 'select');
    fireEvent.focus(input);
    expect(select).toHaveBeenCalled();
  });

  it('drops a text the input cannot read as a number instead of taking it as 0', () => {
    const { input, onChange } = setup();
    fireEvent.focus(input);
    // WebKit reports "2,5" in a number input as an empty value with badInput set.
    Object.defineProperty(input, 'validity', { configurable: true, value: { badInput: true } });
    fireEvent.change(input, { target: { value: '' } });
    fireEvent.blur(input);
    expect(onChange).not.toHaveBeenCalled();
    expect(input.value).toBe('600');
  });

  it('turns a typed comma into the decimal point', () => {
    const { input } = setup();
    const insert = vi.fn(() => true);
    const had = Object.getOwnPropertyDescriptor(document, 'execCommand');
    Object.defineProperty(document, 'execCommand', { configurable: true, value: insert });
    try {
      fireEvent.focus(input);
      expect(fireEvent.keyDown(input, { key: ',' })).toBe(false);
      expect(insert).toHaveBeenCalledExactlyOnceWith('insertText', false, '.');
      expect(fireEvent.keyDown(input, { key: ',', ctrlKey: true })).toBe(true);
      expect(insert).toHaveBeenCalledTimes(1);
    } finally {
      if (had) Object.defineProperty(document, 'execCommand', had);
      else delete (document as { execCommand?: unknown }).execCommand;
    }
  });
});
