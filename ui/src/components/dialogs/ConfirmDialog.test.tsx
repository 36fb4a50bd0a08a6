import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import i18n from '../../i18n';
import { ConfirmDialog } from './ConfirmDialog';

beforeAll(async () => {
  await i18n.changeLanguage('de');
});
afterEach(cleanup);

function Harness({ onConfirm, onCancel }: { onConfirm: () => void | Promise<unknown>; onCancel: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>opener</button>
      <input aria-label="outside" />
      <ConfirmDialog
        open={open}
        title="Delete?"
        message="Really?"
        danger
        onConfirm={onConfirm}
        onCancel={() => {
          onCancel();
          setOpen(false);
        }}
      />
    </>
  );
}

function openIt(onConfirm: () => void | Promise<unknown> = vi.fn(), onCancel = vi.fn()) {
  render(<Harness onConfirm={onConfirm} onCancel={onCancel} />);
  const opener = screen.getByText('opener');
  opener.focus();
  fireEvent.click(opener);
  return { onConfirm, onCancel, opener, card: screen.getByRole('dialog') };
}

const enter = (target: Element, init: KeyboardEventInit = {}) => fireEvent.keyDown(target, { key: 'Enter', ...init });

describe('ConfirmDialog', () => {
  it('takes the focus into its card and gives it back when it closes', () => {
    const { opener, card } = openIt();
    expect(document.activeElement).toBe(card);
    fireEvent.keyDown(card, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('confirms on Enter once: a second Enter, a key repeat or a double click do nothing more', () => {
    const { onConfirm, card } = openIt();
    enter(card);
    enter(card);
    enter(card, { repeat: true });
    fireEvent.click(screen.getByText('Bestätigen'));
    fireEvent.click(screen.getByText('Bestätigen'));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it('leaves Enter to a focused button: Cancel focused and Enter cancels', () => {
    const { onConfirm, onCancel } = openIt();
    const cancel = screen.getByText('Abbrechen');
    cancel.focus();
    // The browser turns Enter on a focused button into its click; the dialog must not confirm as well.
    const e = enter(cancel);
    if (e) fireEvent.click(cancel);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('can be confirmed again after the confirmed action failed', async () => {
    let fail = true;
    const onConfirm = vi.fn(() => (fail ? Promise.reject(new Error('no')) : Promise.resolve()));
    const { card } = openIt(onConfirm);
    enter(card);
    await act(async () => {});
    fail = false;
    enter(card);
    expect(onConfirm).toHaveBeenCalledTimes(2);
  });

  it('cancels on Escape and on a click beside the card, not on the card itself', () => {
    const { onCancel, card } = openIt();
    fireEvent.mouseDown(card);
    fireEvent.click(card);
    expect(onCancel).not.toHaveBeenCalled();
    const backdrop = card.parentElement!;
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('keeps Tab inside the card in both directions', () => {
    const { card } = openIt();
    const [cancel, confirm] = [screen.getByText('Abbrechen'), screen.getByText('Bestätigen')];
    confirm.focus();
    fireEvent.keyDown(confirm, { key: 'Tab' });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(cancel, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(confirm);
    card.focus();
    fireEvent.keyDown(card, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(confirm);
  });

  it('shows the danger colour and the default labels', () => {
    openIt();
    expect(screen.getByText('Bestätigen').className).toContain('vrl-btn-danger');
    expect(screen.getByRole('dialog').getAttribute('aria-modal')).toBe('true');
  });
});
