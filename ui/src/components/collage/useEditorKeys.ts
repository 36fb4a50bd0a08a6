// The collage editor's keys. Ctrl+D and Ctrl+A belong to the native menu elsewhere; while the
// editor exists the window offers them to the page first, and the page keeps them from the menu.
import { useEffect } from 'react';
import { invoke } from '../../bridge';
import { isEditableTarget, isModalOpen } from '../../actions/keyGuard';
import { useCollageStore } from '../../stores/useCollageStore';

function setPageKeys(held: boolean): void {
  invoke('plugin:window|set_page_keys', { held }).catch(() => {});
}

/** Handles one key event; true when the editor took it. */
export function handleEditorKey(e: KeyboardEvent): boolean {
  if (e.defaultPrevented || isEditableTarget(e.target)) return false;
  const key = e.key.toLowerCase();
  const menuKey = e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey && (key === 'd' || key === 'a');
  const s = useCollageStore.getState();
  if (isModalOpen() || s.items.length === 0) {
    // Nothing to do here, but the strip must not be emptied nor the page text selected from the editor.
    if (menuKey) e.preventDefault();
    return false;
  }
  if (menuKey) {
    e.preventDefault();
    if (key === 'a') s.selectAll();
    else s.duplicateSelectedItems();
    return true;
  }
  if (e.ctrlKey || e.altKey || e.metaKey) return false;
  const step = e.shiftKey ? 10 : 1;
  const moves: Record<string, [number, number]> = {
    ArrowLeft: [-step, 0],
    ArrowRight: [step, 0],
    ArrowUp: [0, -step],
    ArrowDown: [0, step],
  };
  if (e.key === 'Delete' || e.key === 'Backspace') {
    e.preventDefault();
    s.removeSelectedItems();
    return true;
  }
  const m = moves[e.key];
  if (m) {
    e.preventDefault();
    s.moveSelectedItems(m[0], m[1]);
    return true;
  }
  return false;
}

export function useEditorKeys(): void {
  useEffect(() => {
    setPageKeys(true);
    const onKey = (e: KeyboardEvent) => void handleEditorKey(e);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      setPageKeys(false);
    };
  }, []);
}
