import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
// The canvas store first, as in the page: the export stores reach it while loading.
import '../../stores/useCanvasStore';
import { useMultiPanelExportStore } from '../../stores/multiPanelExport';
import { useExportStore } from '../../stores/useExportStore';
import { MultiPanelExportResult } from './MultiPanelExportResult';

const file = (n: number) => ({ outputPath: `/out/wall_teil${n}.tiff`, widthPx: 10, heightPx: 20, fileSizeBytes: 1, format: 'tiff' });

beforeAll(async () => {
  await i18n.changeLanguage('de');
});
afterEach(() => {
  cleanup();
  useMultiPanelExportStore.setState({ lastResult: null });
  useExportStore.setState({ multiPanelRunning: false });
  vi.restoreAllMocks();
});

describe('multi-panel export result', () => {
  it('scrolls a fresh result into view, but not one that was there when the panel came', () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    useMultiPanelExportStore.setState({ lastResult: { folder: '/out', files: [file(1)] } });
    render(<MultiPanelExportResult />);
    expect(screen.getByTestId('multipanel-export-result')).toBeTruthy();
    expect(scrolled).not.toHaveBeenCalled();

    act(() => useExportStore.setState({ multiPanelRunning: true }));
    expect(screen.queryByTestId('multipanel-export-result')).toBeNull();
    act(() => {
      useMultiPanelExportStore.setState({ lastResult: { folder: '/out', files: [file(1), file(2)] } });
      useExportStore.setState({ multiPanelRunning: false });
    });
    expect(screen.getByTestId('multipanel-export-result').textContent).toContain('wall_teil2.tiff');
    expect(scrolled).toHaveBeenCalledTimes(1);
  });
});
