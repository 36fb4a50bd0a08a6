// The root of the page: lays out the window and connects what reaches the page from outside its controls.
import { useEffect, useMemo, useState } from 'react';
import { invoke, listen, onDragDropEvent, type Unlisten } from '../../bridge';
import { handleMenuAction, handleWindowKey } from '../../actions/dispatch';
import { addToStrip } from '../../actions/files';
import { syncGridSizeChecks, syncGridToggleChecks } from '../../actions/menuSync';
import type { ActionContext } from '../../actions/types';
import { centeredCrop } from '../../logic/crop';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import { useImageStore } from '../../stores/useImageStore';
import { useUpdateStore } from '../../stores/useUpdateStore';
import { CanvasView } from '../canvas/CanvasView';
import { ErrorBoundary } from '../canvas/ErrorBoundary';
import { AboutDialog } from '../dialogs/AboutDialog';
import { SettingsDialog } from '../dialogs/SettingsDialog';
import { Sidebar } from '../sidebar/Sidebar';
import { StatusBar } from '../sidebar/StatusBar';
import { Toolbar } from '../toolbar/Toolbar';
import { UpdateBanner } from '../update/UpdateBanner';
import { useModeSwitch } from './useModeSwitch';
import './windowGlobals';

// A load from disk (not a switch back to a cached strip image) sets the canvas from the image.
function applyFreshImage(mode: string): void {
  const { info } = useImageStore.getState();
  if (!info) return;
  const canvas = useCanvasStore.getState();
  if (mode !== 'collage') {
    const pw = info.plenwickWidth ?? 0;
    const ph = info.plenwickHeight ?? 0;
    if (pw > 0 && ph > 0) {
      const label = canvas.edgeLabelConfig;
      canvas.restoreImageSettings({
        config: { ...canvas.config, widthMm: pw, heightMm: ph },
        crop: centeredCrop(info.width, info.height, pw / ph),
        edgeLabelConfig: {
          ...label,
          enabled: true,
          customText: `${info.plenwickOrder ?? ''}/${info.plenwickItem ?? ''}`,
          fields: label.fields.includes('customText') ? label.fields : [...label.fields, 'customText'],
        },
      });
    } else {
      canvas.autoSelectSize(info.width, info.height, info.dpiX, info.dpiY);
    }
  }
  void useCanvasStore.getState().refreshQuality();
}

export default function App() {
  const [appMode, setAppMode, readMode] = useModeSwitch();
  const [sidebarVisible, setSidebarVisible] = useState(true);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);

  window.__vrlAppMode = appMode;
  window.__vrlSetAppMode = setAppMode;

  const ctx = useMemo<ActionContext>(
    () => ({
      appMode: readMode,
      setAppMode,
      toggleSidebar: () => setSidebarVisible((v) => !v),
      openAbout: () => setAboutOpen(true),
      openSettings: () => setSettingsOpen(true),
    }),
    [readMode, setAppMode],
  );

  // Start-up: loads, then the subscriptions; the pending opened files only after both subscriptions.
  useEffect(() => {
    let removed = false;
    const unlisteners: Unlisten[] = [];
    const keep = (u: Unlisten) => {
      if (removed) u();
      else unlisteners.push(u);
    };

    const canvas = useCanvasStore.getState();
    void canvas.loadSettingsFromDisk();
    void canvas.loadPresets();
    void canvas.loadRecentFiles();
    void useUpdateStore.getState().checkForUpdates();
    void useCollageStore.getState().loadTemplates();

    const onContextMenu = (e: MouseEvent) => {
      const target = e.target as Element | null;
      if (!target?.closest?.('input, textarea, select')) e.preventDefault();
    };
    document.addEventListener('contextmenu', onContextMenu);

    (async () => {
      keep(await listen<unknown>('menu-action', (id) => handleMenuAction(id, ctx)));
      if (removed) return;
      keep(
        await listen<unknown>('open-files', (paths) => {
          if (Array.isArray(paths) && paths.length > 0) void addToStrip(paths as string[]);
        }),
      );
      if (removed) return;
      let pending: string[] = [];
      try {
        pending = await invoke('take_pending_open_files');
      } catch {
        pending = [];
      }
      if (!removed && Array.isArray(pending) && pending.length > 0) void addToStrip(pending);
    })();

    const onKey = (e: KeyboardEvent) => {
      handleWindowKey(e, ctx);
    };
    window.addEventListener('keydown', onKey);

    onDragDropEvent((e) => {
      if (e.type === 'drop' && e.paths.length > 0) void addToStrip(e.paths);
    }).then(keep);

    return () => {
      removed = true;
      unlisteners.forEach((u) => u());
      document.removeEventListener('contextmenu', onContextMenu);
      window.removeEventListener('keydown', onKey);
    };
  }, [ctx]);

  // A freshly loaded image (not one switched back to from the strip's cache).
  const info = useImageStore((s) => s.info);
  const isFreshLoad = useImageStore((s) => s.isFreshLoad);
  useEffect(() => {
    if (info && isFreshLoad) applyFreshImage(readMode());
  }, [info, isFreshLoad, readMode]);

  // The menu's check marks follow the collage's grid settings, from the first render on.
  const gridEnabled = useCollageStore((s) => s.gridEnabled);
  const snapToGrid = useCollageStore((s) => s.snapToGrid);
  const snapToEdges = useCollageStore((s) => s.snapToEdges);
  const gridSizeMm = useCollageStore((s) => s.gridSizeMm);
  useEffect(() => syncGridToggleChecks(gridEnabled, snapToGrid, snapToEdges), [gridEnabled, snapToGrid, snapToEdges]);
  useEffect(() => syncGridSizeChecks(gridSizeMm), [gridSizeMm]);

  return (
    <div className="vrl-app vrl-grain" data-testid="app-root" data-mode={appMode}>
      <Toolbar
        sidebarVisible={sidebarVisible}
        onToggleSidebar={() => setSidebarVisible((v) => !v)}
        appMode={appMode}
        onModeChange={setAppMode}
      />
      <UpdateBanner />
      <div className="vrl-workspace">
        <ErrorBoundary>
          <Sidebar visible={sidebarVisible} appMode={appMode} />
        </ErrorBoundary>
        <ErrorBoundary>
          <CanvasView appMode={appMode} />
        </ErrorBoundary>
      </div>
      <StatusBar />
      <AboutDialog open={aboutOpen} onClose={() => setAboutOpen(false)} />
      <SettingsDialog open={settingsOpen} onClose={() => setSettingsOpen(false)} />
    </div>
  );
}
