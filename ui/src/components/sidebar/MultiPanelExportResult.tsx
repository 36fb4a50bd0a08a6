// The result line of the last export of all panels: how many files went where, then each file.
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { lastPathComponent } from '../../logic/fileNames';
import { useMultiPanelExportStore } from '../../stores/multiPanelExport';
import { useExportStore } from '../../stores/useExportStore';

export function MultiPanelExportResult() {
  const { t } = useTranslation();
  const result = useMultiPanelExportStore((s) => s.lastResult);
  const running = useExportStore((s) => s.multiPanelRunning);
  const box = useRef<HTMLDivElement>(null);
  // The line sits at the foot of a long section: a fresh result is scrolled into view, or the export
  // would seem to end without a word. A result that was there already when the panel came stays put.
  const seen = useRef(result);
  useEffect(() => {
    if (!result || running || seen.current === result) return;
    seen.current = result;
    box.current?.scrollIntoView?.({ behavior: 'smooth', block: 'nearest' });
  }, [result, running]);
  if (!result || running) return null;
  return (
    <div className="vrl-mp-result" data-testid="multipanel-export-result" ref={box}>
      <div className="vrl-mp-result-head">
        {t('multipanel.exportedPanels', { count: result.files.length, folder: lastPathComponent(result.folder) })}
      </div>
      {result.files.map((f) => (
        <div key={f.outputPath} className="vrl-mp-result-file">
          {lastPathComponent(f.outputPath)} — {f.widthPx} x {f.heightPx} px
        </div>
      ))}
    </div>
  );
}

export default MultiPanelExportResult;
