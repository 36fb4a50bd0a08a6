// The recent-files button with its list.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { openInStrip } from '../../actions/files';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { ClockIcon } from '../app/icons';

/** The part after the last separator, or the whole path when that part is empty. */
export function fileNameOf(path: string): string {
  const name = path.split(/[/\\]/).pop() ?? '';
  return name === '' ? path : name;
}

export function RecentFiles() {
  const { t } = useTranslation();
  const recentFiles = useCanvasStore((s) => s.recentFiles);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const empty = recentFiles.length === 0;

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    // Escape closes the list like any menu; the focus goes back to its button.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      setOpen(false);
      box.current?.querySelector<HTMLButtonElement>('button')?.focus();
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  useEffect(() => {
    if (empty) setOpen(false);
  }, [empty]);

  return (
    <div className="vrl-recent" ref={box}>
      <button
        type="button"
        className="vrl-tool-btn vrl-focus"
        title={t('toolbar.recentFiles')}
        aria-label={t('toolbar.recentFiles')}
        aria-expanded={open}
        disabled={empty}
        onClick={() => setOpen((o) => !o)}
      >
        <ClockIcon />
      </button>
      {open && (
        <div className="vrl-recent-list vrl-scrollbar" role="menu">
          <div className="vrl-recent-heading">{t('toolbar.recentFiles')}</div>
          {recentFiles.map((path) => (
            <button
              key={path}
              type="button"
              role="menuitem"
              className="vrl-recent-entry vrl-focus"
              title={path}
              onClick={() => {
                setOpen(false);
                void openInStrip(path);
              }}
            >
              <span className="vrl-recent-name">{fileNameOf(path)}</span>
              <span className="vrl-recent-path">{path}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
