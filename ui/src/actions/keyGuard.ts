// The one guard every window-wide key handler passes first.

// Inputs that take no typing: a check box keeps the focus after a click, the page's keys still work there.
const NOT_TYPED = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'image', 'color', 'file']);

/** Inputs, text areas, selection lists and editable content keep their keys. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== 'function') return false;
  const el = target as HTMLElement;
  if (el.isContentEditable) return true;
  const field = el.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]');
  if (!field) return false;
  return !(field instanceof HTMLInputElement && NOT_TYPED.has(field.type));
}

/** A modal dialog is showing: the page behind it takes no shortcuts. */
export function isModalOpen(): boolean {
  return document.querySelector('[role="dialog"][aria-modal="true"]') !== null;
}

/** True when a window-wide handler may act on this key event. */
export function windowKeyAllowed(event: KeyboardEvent): boolean {
  return !event.defaultPrevented && !isEditableTarget(event.target) && !isModalOpen();
}
