// Changes of the active profile reach the settings file before they count as done: the native
// export workers read the active profile from that file, not from the page.
import { useCanvasStore } from '../../stores/useCanvasStore';

/** Makes the profile (or no compensation) active and waits until the settings file says so. */
export async function activateProfile(id: string | null): Promise<void> {
  const store = useCanvasStore.getState();
  store.setActiveCalibrationProfileId(id);
  await store.flushSettings();
}

/** Deletes the profile; deleting the active one leaves no compensation active, on disk as well. */
export async function deleteProfile(id: string): Promise<void> {
  const store = useCanvasStore.getState();
  const wasActive = store.activeCalibrationProfileId === id;
  await store.deleteCalibrationProfile(id);
  if (wasActive) await useCanvasStore.getState().flushSettings();
}
