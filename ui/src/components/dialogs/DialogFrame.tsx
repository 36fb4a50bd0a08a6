// The frame every modal dialog of the page shares: role=dialog, Escape closes, Tab stays inside,
// focus moves in when it opens and back to where it was when it closes.
import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

// Open frames, innermost last: only the top one answers keys.
const stack: object[] = [];

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface DialogFrameProps {
  open: boolean;
  onClose: () => void;
  /** The accessible name of the dialog. */
  label?: string;
  labelledBy?: string;
  /** False while a dialog opened from this one is in front: Escape and Tab then belong to that one. */
  active?: boolean;
  /** Stacking level of the backdrop. */
  zIndex?: number;
  /** Backdrop colour. */
  dim?: string;
  cardClassName?: string;
  cardStyle?: CSSProperties;
  /** Extra keys while this dialog is on top (Enter of the confirmation). */
  onKeyDown?: (event: KeyboardEvent, card: HTMLElement) => void;
  testId?: string;
  children: ReactNode;
}

export function DialogFrame(props: DialogFrameProps) {
  if (!props.open) return null;
  return <OpenFrame {...props} />;
}

function OpenFrame({
  onClose,
  label,
  labelledBy,
  active = true,
  zIndex = 100,
  dim = 'rgba(0, 0, 0, 0.55)',
  cardClassName,
  cardStyle,
  onKeyDown,
  testId,
  children,
}: DialogFrameProps) {
  const card = useRef<HTMLDivElement>(null);
  const latest = useRef({ onClose, onKeyDown, active });
  latest.current = { onClose, onKeyDown, active };

  useEffect(() => {
    const token = {};
    stack.push(token);
    const before = document.activeElement as HTMLElement | null;
    card.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      const el = card.current;
      if (!el || stack[stack.length - 1] !== token || !latest.current.active) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        latest.current.onClose();
        return;
      }
      if (e.key === 'Tab') {
        const items = [...el.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(reachable);
        if (items.length === 0) {
          e.preventDefault();
          el.focus();
          return;
        }
        const first = items[0];
        const last = items[items.length - 1];
        const inside = el.contains(document.activeElement);
        if (e.shiftKey && (!inside || document.activeElement === first || document.activeElement === el)) {
          e.preventDefault();
          last.focus();
        } else if (!e.shiftKey && (!inside || document.activeElement === last)) {
          e.preventDefault();
          first.focus();
        }
        return;
      }
      latest.current.onKeyDown?.(e, el);
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      const at = stack.indexOf(token);
      if (at >= 0) stack.splice(at, 1);
      if (before && before.isConnected && typeof before.focus === 'function') before.focus();
    };
  }, []);

  return createPortal(
    <div
      className="vrl-dialog-backdrop"
      style={{ zIndex, background: dim }}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) e.currentTarget.dataset.pressed = '1';
      }}
      onClick={(e) => {
        // Only a click that began and ended on the backdrop itself closes (a drag out of a field does not).
        const began = e.currentTarget.dataset.pressed === '1';
        delete e.currentTarget.dataset.pressed;
        if (e.target === e.currentTarget && began && latest.current.active) onClose();
      }}
    >
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={labelledBy}
        tabIndex={-1}
        className={`vrl-dialog-card ${cardClassName ?? ''}`}
        style={cardStyle}
        data-testid={testId}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}

function reachable(n: HTMLElement): boolean {
  return !n.closest('[hidden], [aria-hidden="true"]');
}
