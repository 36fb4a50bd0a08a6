// The one guard every window-wide key handler passes first.

/** Inputs, text areas, selection lists and editable content keep their keys. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== 'function') return false;
  const el = target as HTMLElement;
  if (el.isContentEditable) return true;
  return el.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]') !== null;
}

/** A modal dialog is showing: the page behind it takes no shortcuts. */
export function isModalOpen(): boolean {
  return document.querySelector('[role="dialog"][aria-modal="true"]') !== null;
}

/** True when a window-wide handler may act on this key event. */
export function windowKeyAllowed(event: KeyboardEvent): boolean {
  return !event.defaultPrevented && !isEditableTarget(event.target) && !isModalOpen();
}
