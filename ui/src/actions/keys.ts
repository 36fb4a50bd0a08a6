// Key tests for the page's shortcuts. Ctrl is the modifier; the Super key (metaKey) is not a stand-in.

/** Ctrl with this key as the browser reports it; Shift is not examined. */
export function ctrl(key: string): (e: KeyboardEvent) => boolean {
  return (e) => e.ctrlKey && e.key === key;
}

/** Ctrl with a letter and Shift held or not; Caps Lock may turn the reported letter either way. */
export function ctrlLetter(letter: string, shift: boolean): (e: KeyboardEvent) => boolean {
  const lower = letter.toLowerCase();
  return (e) => e.ctrlKey && e.shiftKey === shift && (shift ? e.key.toLowerCase() === lower : e.key === lower);
}
