// A yes/no question in a modal card. The caller closes it by setting open to false.
import { useEffect, useId, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { DialogFrame } from './DialogFrame';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  onConfirm: () => void | Promise<unknown>;
  onCancel: () => void;
}

export function ConfirmDialog({ open, title, message, confirmLabel, cancelLabel, danger = false, onConfirm, onCancel }: ConfirmDialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  // Set by the first confirmation of one opening: a second Enter, a key repeat or a double click is not a second one.
  const confirmed = useRef(false);
  useEffect(() => {
    if (open) confirmed.current = false;
  }, [open]);

  const confirm = () => {
    if (confirmed.current) return;
    confirmed.current = true;
    let result: void | Promise<unknown>;
    try {
      result = onConfirm();
    } catch (e) {
      confirmed.current = false;
      throw e;
    }
    // A failed action leaves the question open and answerable again.
    if (result && typeof (result as Promise<unknown>).then === 'function') {
      (result as Promise<unknown>).catch(() => {
        confirmed.current = false;
      });
    }
  };

  return (
    <DialogFrame
      open={open}
      onClose={onCancel}
      labelledBy={titleId}
      zIndex={300}
      dim="rgba(0, 0, 0, 0.5)"
      cardClassName="vrl-confirm"
      testId="confirm-dialog"
      onKeyDown={(e, card) => {
        if (e.key !== 'Enter') return;
        // A focused button inside the card answers Enter itself (Cancel focused + Enter cancels).
        const focused = document.activeElement;
        if (focused instanceof HTMLButtonElement && card.contains(focused) && !e.repeat) return;
        e.preventDefault();
        if (!e.repeat) confirm();
      }}
    >
      <h2 id={titleId} className="vrl-confirm-title">
        {title}
      </h2>
      <p className="vrl-confirm-message">{message}</p>
      <div className="vrl-confirm-buttons">
        <button type="button" className="vrl-btn vrl-btn-secondary vrl-focus" onClick={onCancel}>
          {cancelLabel ?? t('confirm.cancel')}
        </button>
        <button
          type="button"
          className={`vrl-btn ${danger ? 'vrl-btn-danger' : 'vrl-btn-accent'} vrl-focus`}
          onClick={confirm}
        >
          {confirmLabel ?? t('confirm.confirm')}
        </button>
      </div>
    </DialogFrame>
  );
}
