// The page's window globals: the mode for stores and panels that have no reference to the root,
// the mode switch for applying presets, and the export action that the export panel registers.
import type { AppMode } from '../../actions/types';

declare global {
  interface Window {
    __vrlAppMode?: AppMode;
    __vrlSetAppMode?: (mode: AppMode) => void;
    __vrlExport?: () => void;
  }
}

export {};
