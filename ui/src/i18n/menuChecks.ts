// The native menu's check marks as the page last set them. A rebuilt menu (new language) starts
// from its initial marks, so every known state is sent again after each rebuild.
import { invoke } from '../bridge';

const states = new Map<string, boolean>();

/** Sets one check mark of the native menu and remembers it; a failure is only logged. */
export async function syncMenuCheck(id: string, checked: boolean): Promise<void> {
  states.set(id, checked);
  try {
    await invoke('sync_menu_check', { id, checked });
  } catch (e) {
    console.error('Failed to sync menu check:', e);
  }
}

/** Every check state sent so far, in the order the ids were first set. */
export function menuCheckStates(): ReadonlyMap<string, boolean> {
  return states;
}

export async function resendMenuChecks(): Promise<void> {
  for (const [id, checked] of [...states]) {
    try {
      await invoke('sync_menu_check', { id, checked });
    } catch (e) {
      console.error('Failed to sync menu check:', e);
    }
  }
}

/** For tests: forget every state. */
export function resetMenuChecks(): void {
  states.clear();
}
