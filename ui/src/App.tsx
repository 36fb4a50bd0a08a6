import { useEffect, useState } from 'react';
import { invoke, listen, type Unlisten } from './bridge';

// The application frame; toolbar, sidebar, canvas view and status bar join it in later steps.
export default function App() {
  const [openedFiles, setOpenedFiles] = useState<string[]>([]);

  useEffect(() => {
    let removed = false;
    const unlisteners: Unlisten[] = [];
    const keep = (u: Unlisten) => {
      if (removed) u();
      else unlisteners.push(u);
    };
    const addFiles = (paths: string[]) => {
      if (paths.length > 0) setOpenedFiles((old) => [...old, ...paths.filter((p) => !old.includes(p))]);
    };
    // Subscribe before taking the pending files, so that no hand-over falls between the two.
    (async () => {
      // The root takes menu actions from the start; the views that act on them come later.
      keep(await listen<string>('menu-action', () => {}));
      keep(
        await listen<string[]>('open-files', (paths) => {
          if (Array.isArray(paths)) addFiles(paths);
        }),
      );
      if (removed) return;
      let pending: string[] = [];
      try {
        pending = await invoke('take_pending_open_files');
      } catch {
        pending = [];
      }
      if (!removed) addFiles(pending);
    })();
    return () => {
      removed = true;
      unlisteners.forEach((u) => u());
    };
  }, []);

  return (
    <div className="vrl-app" data-testid="app-root">
      <header className="vrl-toolbar">
        <img src="/logo-32.png" alt="" width={20} height={20} />
        <span className="vrl-title">Vorlumen</span>
      </header>
      <main className="vrl-main">
        {openedFiles.length > 0 && (
          <ul className="vrl-opened" data-testid="opened-files">
            {openedFiles.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        )}
      </main>
      <footer className="vrl-status">Bereit</footer>
    </div>
  );
}
