import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, cleanup } from '@testing-library/react';
import { createElement } from 'react';
import '../i18n';
import { deferred, installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { useCanvasStore } from './useCanvasStore';
import { useImageStore } from './useImageStore';
import { useExportStore } from './useExportStore';
import { useMultiPanelExportStore } from './multiPanelExport';
import { ExportPanel } from '../components/sidebar/ExportPanel';
import type { ExportResult, ImageInfo, PanelArrangement } from '../types/records';

const canvasInitial = useCanvasStore.getState();
const exportInitial = useExportStore.getState();

const image = { path: '/photos/wall.jpg', width: 6000, height: 2500, fileName: 'wall.jpg' } as ImageInfo;
const arrangementOf = (n: number): PanelArrangement => ({
  rects: Array.from({ length: n }, (_, index) => ({ index, x: index * 2000, y: 250, width: 2000, height: 2000 })),
  groupX: 0,
  groupY: 250,
  groupWidth: n * 2000,
  groupHeight: 2000,
});
const written = (n: number): ExportResult[] =>
  Array.from({ length: n }, (_, i) => ({
    outputPath: `/out/wall_400x400mm_teil${i + 1}von${n}.tiff`,
    widthPx: 5000,
    heightPx: 5000,
    fileSizeBytes: 1,
    format: 'TIFF',
  }));

let bridge: FakeBridge;
let order: string[];
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  order = [];
  useCanvasStore.setState(canvasInitial, true);
  useExportStore.setState(exportInitial, true);
  useMultiPanelExportStore.setState({ lastResult: null });
  useImageStore.setState({ info: image });
  useCanvasStore.setState({
    multiPanelEnabled: true,
    panelArrangement: arrangementOf(3),
    flushSettings: async () => void order.push('flush'),
  });
  window.__vrlAppMode = 'multipanel';
  vi.spyOn(console, 'error').mockImplementation(() => {});
  bridge = installFakeBridge({
    'plugin:dialog|open': (a) => {
      order.push(`folder ${a.directory} ${a.defaultPath}`);
      return '/out';
    },
    calculate_panel_arrangement: (a) => arrangementOf(a.multiPanelConfig.panels.length),
    check_quality: () => {
      throw 'not needed';
    },
    export_multi_panel: (a) => {
      order.push('export');
      return written(a.multiPanelConfig.panels.length);
    },
  });
});
afterEach(() => {
  cleanup();
  bridge.uninstall();
  vi.restoreAllMocks();
  delete window.__vrlExport;
});

describe('exporting all panels', () => {
  it('asks for a folder, flushes the settings, then sends the set with its rectangles', async () => {
    await useExportStore.getState().exportMultiPanel();
    expect(order).toEqual(['folder true /photos', 'flush', 'export']);
    const args = bridge.argsOf('export_multi_panel')[0];
    expect(args).toMatchObject({
      imagePath: '/photos/wall.jpg',
      outputDir: '/out',
      panelRects: arrangementOf(3).rects,
      canvasConfig: canvasInitial.config,
      exportConfig: { format: 'tiff', includeMarkers: true },
      backsideConfig: null,
      orientation: 'lengthwise',
    });
    expect(args.multiPanelConfig.panels).toHaveLength(3);
    expect(useMultiPanelExportStore.getState().lastResult).toEqual({ folder: '/out', files: written(3) });
    expect(useExportStore.getState().multiPanelRunning).toBe(false);
  });

  it('waits for an arrangement on its way, so panels and rectangles always pair up', async () => {
    const reply = deferred<PanelArrangement>();
    bridge.on('calculate_panel_arrangement', () => reply.promise);
    useCanvasStore.getState().addPanel();
    const run = useExportStore.getState().exportMultiPanel();
    await flush();
    expect(bridge.argsOf('export_multi_panel')).toHaveLength(0);
    reply.resolve(arrangementOf(4));
    await run;
    expect(bridge.argsOf('export_multi_panel')[0].panelRects).toHaveLength(4);
  });

  it('sends nothing when the rectangles do not belong to the set', async () => {
    useCanvasStore.setState({ panelArrangement: arrangementOf(2) });
    await useExportStore.getState().exportMultiPanel();
    expect(bridge.argsOf('export_multi_panel')).toHaveLength(0);
  });

  it('writes nothing to the console when cancelled, and shows no result', async () => {
    bridge.on('export_multi_panel', () => Promise.reject('__export_cancelled__'));
    await useExportStore.getState().exportMultiPanel();
    expect(console.error).not.toHaveBeenCalled();
    expect(useMultiPanelExportStore.getState().lastResult).toBeNull();
  });

  it('is what Ctrl+E and the menu export start in multi-panel mode', async () => {
    render(createElement(ExportPanel));
    window.__vrlExport?.();
    await flush();
    await flush();
    expect(bridge.argsOf('export_multi_panel')).toHaveLength(1);
  });
});
