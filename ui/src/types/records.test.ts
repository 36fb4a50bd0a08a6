/// <reference types="vite/client" />
import { describe, expect, it } from 'vitest';
import type * as R from './records';

// The native field tables: VRL_RECORD(Name, "...", req("key", ...), dflt("key", ...), ...).
const source = Object.values(
  import.meta.glob<string>('../../../src/model/records.cpp', { query: '?raw', import: 'default', eager: true }),
)[0];

function nativeKeys(record: string): string[] {
  const start = source.indexOf(`VRL_RECORD(${record}, `);
  if (start < 0) throw new Error(`no native record ${record}`);
  const end = source.indexOf('\n\n', start);
  return [...source.slice(start, end).matchAll(/\b(?:req|dflt|opt|dflt_omit|opt_omit)\("(\w+)"/g)].map((m) => m[1]);
}

const wrap = { type: 'mirror' } as const;
const canvas = { widthMm: 1, heightMm: 1, frameDepthMm: 1, overlapMm: 1, backMarginMm: 1, wrapMethod: wrap, outputDpi: 300 } satisfies Required<R.CanvasConfig>;
const markers = {
  showCutLines: true, showFoldLines: true, showStapleMarks: true, stapleSpacingMm: 1, lineColor: [0, 0, 0], lineWidth: 1,
  showImageBorder: false, showHangingPoints: false, showPrintDirection: false,
} satisfies Required<R.MarkerConfig>;
const label = {
  enabled: false, fields: [], position: 'top', alignment: 'left', fontColor: { type: 'autoContrast' }, customText: '', photographerName: '',
} satisfies Required<R.EdgeLabelConfig>;
const crop = { x: 0, y: 0, width: 1, height: 1 } satisfies Required<R.CropRect>;
const panels = { panels: [], layout: { type: 'horizontal' }, gapMm: 0 } satisfies Required<R.MultiPanelConfig>;
const arrangement = { rects: [], groupX: 0, groupY: 0, groupWidth: 0, groupHeight: 0 } satisfies Required<R.PanelArrangement>;

// One sample per record holding every key of its page type, optional ones included.
const samples: Record<string, object> = {
  CanvasConfig: canvas,
  MarkerConfig: markers,
  EdgeLabelConfig: label,
  ExportConfig: { format: 'tiff', jpegQuality: 95, includeMarkers: true, tiffCompression: true } satisfies Required<R.ExportConfig>,
  CropRect: crop,
  BacksideConfig: { enabled: false, mirrored: false, infoText: [], logoProfileId: null } satisfies Required<R.BacksideConfig>,
  ExportResult: { outputPath: '', widthPx: 0, heightPx: 0, fileSizeBytes: 0, format: '' } satisfies Required<R.ExportResult>,
  CanvasPrepareResult: { previewDataUrl: '', outputWidthPx: 0, outputHeightPx: 0, frameDepthPx: 0, backMarginPx: 0 } satisfies Required<R.CanvasPrepareResult>,
  PanelDefinition: { index: 0, widthMm: 0, heightMm: 0 } satisfies Required<R.PanelDefinition>,
  MultiPanelConfig: panels,
  PanelSourceRect: { index: 0, x: 0, y: 0, width: 0, height: 0 } satisfies Required<R.PanelSourceRect>,
  PanelArrangement: arrangement,
  TriptychConfig: { mode: 'equal', panelCount: 3, gapMm: 0, offsetsMm: [] } satisfies Required<R.TriptychConfig>,
  CollageBorder: { widthMm: 0, color: '' } satisfies Required<R.CollageBorder>,
  CollageShadow: { color: '', blur: 0, offsetX: 0, offsetY: 0 } satisfies Required<R.CollageShadow>,
  CollageItem: {
    id: '', imagePath: null, x: 0, y: 0, widthMm: 0, heightMm: 0, cropRect: null, rotation: 0, zIndex: 0, border: null, shadow: null, opacity: 1, sourcePreview: null,
  } satisfies Required<R.CollageItem>,
  CollageConfig: {
    items: [], backgroundColor: null, backgroundImagePath: null, backgroundPosX: 0.5, backgroundPosY: 0.5, backgroundScale: 1,
  } satisfies Required<R.CollageConfig>,
  CollageTemplateItem: { x: 0, y: 0, width: 0, height: 0, rotation: null, border: null, shadow: null, opacity: null } satisfies Required<R.CollageTemplateItem>,
  CollageTemplate: { id: '', name: '', isBuiltIn: false, items: [], defaultGapMm: 0 } satisfies Required<R.CollageTemplate>,
  LogoProfile: {
    id: '', name: '', filePath: '', thumbnailDataUrl: '', position: 'center', sizePercent: 0, opacity: 0, marginMm: 0,
  } satisfies Required<R.LogoProfile>,
  CalibrationProfile: {
    id: '', name: '', factorLength: 1, factorWidth: 1, testWidthMm: 0, testLengthMm: 0, defaultOrientation: null, rollWidthMm: null, notes: '', createdAt: '',
  } satisfies Required<R.CalibrationProfile>,
  Preset: {
    id: '', name: '', description: null, widthMm: 0, heightMm: 0, frameDepthMm: 0, overlapMm: 0, backMarginMm: 0, wrapMethod: wrap, outputDpi: 300,
    feather: 0, isBuiltIn: false, multiPanel: panels, panelArrangement: arrangement, collageTemplateId: null, appMode: null,
  } satisfies Required<R.Preset>,
  AppSettings: {
    canvasConfig: canvas, markerConfig: markers, feather: 3, recentFiles: [], edgeLabelConfig: label, selectedLogoId: null,
    activeCalibrationProfileId: null, theme: 'dark', fontSize: 'medium', exportFormat: 'tiff', tiffCompression: true, units: 'metric',
    modeWrapMethods: {}, gridEnabled: false, gridSizeMm: 5, snapToGrid: true, snapToEdges: true, canvasPaddingMm: 0,
  } satisfies Required<R.AppSettings>,
  BatchJob: { inputPath: '', outputDir: '', orientation: null, config: null } satisfies Required<R.BatchJob>,
};

describe('records', () => {
  it.each(Object.keys(samples))('%s has exactly the native keys', (name) => {
    expect(Object.keys(samples[name]).sort()).toEqual(nativeKeys(name).sort());
  });
});
