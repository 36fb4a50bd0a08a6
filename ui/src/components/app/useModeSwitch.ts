// The mode switch: remembers the wrap method per mode, turns multi-panel work on or off and gives an
// empty collage its first template.
import { useCallback, useRef, useState } from 'react';
import type { AppMode } from '../../actions/types';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';

export const EMPTY_COLLAGE_TEMPLATE = 'grid-2x2';

export function switchMode(from: AppMode, to: AppMode): void {
  const canvas = useCanvasStore.getState();
  const modeWrapMethods = { ...canvas.modeWrapMethods, [from]: canvas.config.wrapMethod };
  useCanvasStore.setState({ modeWrapMethods });
  const remembered = modeWrapMethods[to];
  if (remembered) useCanvasStore.getState().setWrapMethod(remembered);
  useCanvasStore.getState().setMultiPanelEnabled(to === 'multipanel');
  if (to === 'collage') {
    const collage = useCollageStore.getState();
    if (collage.items.length === 0) {
      const template = collage.templates.find((tpl) => tpl.id === EMPTY_COLLAGE_TEMPLATE) ?? collage.templates[0];
      if (template) collage.applyTemplate(template);
    }
  }
}

/** The current mode and its switch; the mode is also readable at once through a ref. */
export function useModeSwitch(): [AppMode, (mode: AppMode) => void, () => AppMode] {
  const [appMode, setMode] = useState<AppMode>('single');
  const current = useRef<AppMode>('single');
  const change = useCallback((to: AppMode) => {
    const from = current.current;
    current.current = to;
    // The mode is set before the multi-panel state, so a store that reads __vrlAppMode sees the target.
    window.__vrlAppMode = to;
    setMode(to);
    switchMode(from, to);
  }, []);
  const read = useCallback(() => current.current, []);
  return [appMode, change, read];
}
