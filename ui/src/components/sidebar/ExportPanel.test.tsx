import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import '../../i18n';
import i18n from 'i18next';
import { ExportPanel } from './ExportPanel';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useExportStore, resetExportStore } from '../../stores/useExportStore';
import { useFilmstripStore } from '../../stores/useFilmstripStore';
import { useImageStore } from '../../stores/useImageStore';

const canvasInitial = useCanvasStore.getState();
const exportInitial = useExportStore.getState();
let bridge: FakeBridge;

beforeEach(async () => {
  await i18n.changeLanguage('en');
  resetExportStore();
  useCanvasStore.setState(canvasInitial, true);
  useExportStore.setState(exportInitial, true);
  useImageStore.setState({ info: null });
  useFilmstripStore.setState({ images: [], selectedIds: new Set(), isExportingAll: false });
  bridge = installFakeBridge({ cancel_export: () => null, save_settings: () => null });
  window.__vrlAppMode = 'single';
});
afterEach(() => {
  cleanup();
  bridge.uninstall();
  delete window.__vrlExport;
});

describe('ExportPanel', () => {
  it('registers the export for the current mode', () => {
    const single = vi.spyOn(useExportStore.getState(), 'exportSingle');
    const { rerender } = render(<ExportPanel />);
    window.__vrlExport?.();
    expect(single).toHaveBeenCalledTimes(1);
    const panels = vi.fn(async () => {});
    useExportStore.setState({ exportMultiPanel: panels });
    act(() => useCanvasStore.setState({ multiPanelEnabled: true }));
    window.__vrlAppMode = 'multipanel';
    rerender(<ExportPanel />);
    window.__vrlExport?.();
    expect(panels).toHaveBeenCalledTimes(1);
    const collage = vi.fn(async () => {});
    useExportStore.setState({ exportCollage: collage });
    window.__vrlAppMode = 'collage';
    rerender(<ExportPanel />);
    window.__vrlExport?.();
    expect(collage).toHaveBeenCalledTimes(1);
    expect(single).toHaveBeenCalledTimes(1);
  });

  it('while an export runs, Escape cancels it and reaches no other handler', () => {
    const other = vi.fn();
    window.addEventListener('keydown', other);
    render(<ExportPanel />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(bridge.argsOf('cancel_export')).toHaveLength(0);
    expect(other).toHaveBeenCalledTimes(1);

    act(() => useExportStore.setState({ singleRunning: true }));
    // A page dialog in front keeps its Escape.
    const modal = document.createElement('div');
    modal.setAttribute('role', 'dialog');
    modal.setAttribute('aria-modal', 'true');
    document.body.appendChild(modal);
    fireEvent.keyDown(modal, { key: 'Escape' });
    expect(other).toHaveBeenCalledTimes(2);
    expect(bridge.argsOf('cancel_export')).toHaveLength(0);
    modal.remove();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(other).toHaveBeenCalledTimes(2);
    expect(bridge.argsOf('cancel_export')).toHaveLength(1);
    expect(screen.getByTestId('export-cancel').textContent).toBe('Cancelling…');
    window.removeEventListener('keydown', other);
  });

  it('shows the progress fill and label, then the result line', () => {
    useImageStore.setState({ info: { path: '/p/a.jpg', fileName: 'a.jpg' } as never });
    render(<ExportPanel />);
    expect(screen.getByTestId('export-single').textContent).toBe('Export (Ctrl+E)');
    act(() =>
      useExportStore.setState({ singleRunning: true, exportProgress: { step: 2, totalSteps: 5, label: 'Skalieren & Wrap…' } }),
    );
    expect(screen.getByTestId('export-single').textContent).toBe('Skalieren & Wrap…');
    expect(screen.getByTestId('export-single-fill').getAttribute('data-fill')).toBe('0.400');
    expect(screen.getByTestId('export-cancel').textContent).toBe('Cancel (Esc)');
    act(() =>
      useExportStore.setState({
        singleRunning: false,
        exportProgress: null,
        singleResult: {
          main: { outputPath: '/o/a.tiff', widthPx: 8268, heightPx: 5906, fileSizeBytes: 3 * 1024 * 1024, format: 'tiff' },
          backside: null,
        },
      }),
    );
    expect(screen.getByTestId('export-result-file').textContent).toBe('a.tiff');
    expect(screen.getByTestId('export-result-file').title).toBe('/o/a.tiff');
    expect(screen.getByTestId('export-result-size').textContent).toBe('8268 x 5906 px');
    expect(screen.getByTestId('export-result-format').textContent).toBe('tiff -- 3.0 MB');
    expect(screen.queryByTestId('export-cancel')).toBeNull();
  });

  it('offers the batch for several images, counting the selection', () => {
    const img = (id: string) => ({ id, path: `/p/${id}.jpg`, fileName: `${id}.jpg`, settings: { config: canvasInitial.config } });
    useFilmstripStore.setState({ images: [img('a'), img('b'), img('c')] as never, selectedIds: new Set(['a', 'c']) });
    render(<ExportPanel />);
    expect(screen.getByTestId('export-batch').textContent).toBe('Export 2 images');
  });

  it.each([
    ['en', 'Export 1 image'],
    ['de', '1 Bild exportieren'],
  ])('names one selected image in the singular (%s)', async (lang, text) => {
    await i18n.changeLanguage(lang);
    const img = (id: string) => ({ id, path: `/p/${id}.jpg`, fileName: `${id}.jpg`, settings: { config: canvasInitial.config } });
    useFilmstripStore.setState({ images: [img('a'), img('b')] as never, selectedIds: new Set(['b']) });
    render(<ExportPanel />);
    expect(screen.getByTestId('export-batch').textContent).toBe(text);
  });

  it('shows the last failure in the language of the moment, only in the work it belongs to', async () => {
    useExportStore.setState({ exportError: { work: 'single', key: 'export.failed', values: { error: 'Failed to write file: disk full' } } });
    const { rerender } = render(<ExportPanel />);
    expect(screen.getByRole('alert').textContent).toMatch(/^Export failed: Failed to write file: disk full\nCheck that/);
    await act(async () => {
      await i18n.changeLanguage('de');
    });
    expect(screen.getByRole('alert').textContent).toMatch(/^Export fehlgeschlagen: Failed to write file: disk full\nPrüfen Sie/);
    window.__vrlAppMode = 'collage';
    rerender(<ExportPanel />);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('format buttons and the JPEG quality slider change the store', () => {
    render(<ExportPanel />);
    fireEvent.click(screen.getByText('JPEG'));
    expect(useCanvasStore.getState().exportFormat).toBe('jpeg');
    const slider = screen.getByTestId('jpeg-quality') as HTMLInputElement;
    expect(slider.min).toBe('80');
    fireEvent.change(slider, { target: { value: '85' } });
    expect(useCanvasStore.getState().jpegQuality).toBe(85);
    expect(screen.queryByTestId('tiff-compression')).toBeNull();
  });
});
