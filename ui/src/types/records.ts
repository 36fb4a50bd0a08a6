// The records the page exchanges with the native side, in their JSON forms (lengths in mm).

export type WrapMethod =
  | { type: 'mirror' }
  | { type: 'stretch' }
  | { type: 'averageColor' }
  | { type: 'imageWrap' }
  | { type: 'solidColor'; color: string };

export interface CanvasConfig {
  widthMm: number;
  heightMm: number;
  frameDepthMm: number;
  overlapMm: number;
  backMarginMm: number;
  wrapMethod: WrapMethod;
  outputDpi: number;
}

export type Rgb = [number, number, number];

// The native side reads the last three as false when absent and always writes all nine.
export interface MarkerConfig {
  showCutLines: boolean;
  showFoldLines: boolean;
  showStapleMarks: boolean;
  stapleSpacingMm: number;
  lineColor: Rgb;
  lineWidth: number;
  showImageBorder: boolean;
  showHangingPoints: boolean;
  showPrintDirection: boolean;
}

export type EdgeLabelField =
  | 'fileName'
  | 'date'
  | 'format'
  | 'dpiInfo'
  | 'photographer'
  | 'customText'
  | 'panelDiagram';
export type EdgeLabelPosition = 'top' | 'bottom' | 'left' | 'right';
export type EdgeLabelAlignment = 'left' | 'center' | 'right';
export type FontColorMode = { type: 'autoContrast' } | { type: 'custom'; color: Rgb };

export interface EdgeLabelConfig {
  enabled: boolean;
  fields: EdgeLabelField[];
  position: EdgeLabelPosition;
  alignment: EdgeLabelAlignment;
  fontColor: FontColorMode;
  customText: string;
  photographerName: string;
}

export type ExportFormat = 'tiff' | 'jpeg' | 'pdf';

export interface ExportConfig {
  format: ExportFormat;
  jpegQuality: number;
  includeMarkers: boolean;
  tiffCompression?: boolean;
}

export type LogoPosition =
  | 'center'
  | 'topLeft'
  | 'topRight'
  | 'bottomLeft'
  | 'bottomRight'
  | 'topCenter'
  | 'bottomCenter';

export interface LogoProfile {
  id: string;
  name: string;
  filePath: string;
  thumbnailDataUrl: string;
  position: LogoPosition;
  sizePercent: number;
  opacity: number;
  marginMm: number;
}

export interface BacksideConfig {
  enabled: boolean;
  mirrored: boolean;
  infoText: string[];
  logoProfileId: string | null;
}

// Whole source pixels when sent: the native side refuses fractions.
export interface CropRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type PrintOrientation = 'lengthwise' | 'crosswise';

export interface PanelDefinition {
  index: number;
  widthMm: number;
  heightMm: number;
}

export type PanelLayout = { type: 'horizontal' } | { type: 'vertical' } | { type: 'grid'; columns: number };

export interface MultiPanelConfig {
  panels: PanelDefinition[];
  layout: PanelLayout;
  gapMm: number;
}

export interface PanelSourceRect {
  index: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface PanelArrangement {
  rects: PanelSourceRect[];
  groupX: number;
  groupY: number;
  groupWidth: number;
  groupHeight: number;
}

export interface TriptychConfig {
  mode: 'equal' | 'custom';
  panelCount: number;
  gapMm: number;
  offsetsMm: number[];
}

export interface CollageBorder {
  widthMm: number;
  color: string;
}

export interface CollageShadow {
  color: string;
  blur: number;
  offsetX: number;
  offsetY: number;
}

export interface CollageItem {
  id: string;
  imagePath: string | null;
  sourcePreview?: string | null;
  x: number;
  y: number;
  widthMm: number;
  heightMm: number;
  cropRect: CropRect | null;
  rotation: number;
  zIndex: number;
  border: CollageBorder | null;
  shadow: CollageShadow | null;
  opacity: number;
}

export interface CollageConfig {
  items: CollageItem[];
  backgroundColor?: string | null;
  backgroundImagePath?: string | null;
  backgroundPosX?: number;
  backgroundPosY?: number;
  backgroundScale?: number;
}

export interface CollageTemplateItem {
  x: number;
  y: number;
  width: number;
  height: number;
  rotation?: number | null;
  border?: CollageBorder | null;
  shadow?: CollageShadow | null;
  opacity?: number | null;
}

export interface CollageTemplate {
  id: string;
  name: string;
  isBuiltIn: boolean;
  items: CollageTemplateItem[];
  defaultGapMm: number;
}

export interface CalibrationProfile {
  id: string;
  name: string;
  factorLength: number;
  factorWidth: number;
  testWidthMm: number;
  testLengthMm: number;
  defaultOrientation: PrintOrientation | null;
  rollWidthMm?: number | null;
  notes: string;
  createdAt: string;
}

export interface BatchJob {
  inputPath: string;
  outputDir: string;
  orientation?: PrintOrientation | null;
  config?: CanvasConfig | null;
}

export interface ExportResult {
  outputPath: string;
  widthPx: number;
  heightPx: number;
  fileSizeBytes: number;
  format: string;
}

export interface CanvasExportResult {
  main: ExportResult;
  backside: ExportResult | null;
}

export interface CanvasPrepareResult {
  previewDataUrl: string;
  outputWidthPx: number;
  outputHeightPx: number;
  frameDepthPx: number;
  backMarginPx: number;
}

export interface ImageInfo {
  path: string;
  width: number;
  height: number;
  dpiX: number;
  dpiY: number;
  colorSpace: string;
  iccProfileName: string | null;
  bitDepth: number;
  fileSizeBytes: number;
  format: string;
  fileName: string;
  thumbnailDataUrl: string;
  plenwickOrder: string | null;
  plenwickItem: string | null;
  plenwickCustomer: string | null;
  plenwickWidth: number | null;
  plenwickHeight: number | null;
}

export interface BatchProgress {
  current: number;
  total: number;
  currentFile: string;
  status: 'complete' | 'failed';
  errorMessage: string | null;
}

export interface BatchResult {
  total: number;
  succeeded: number;
  failed: number;
  errors: { fileName: string; error: string }[];
  cancelled: boolean;
}

export interface ExportProgress {
  step: number;
  totalSteps: number;
  label: string;
}

export interface MultiPanelProgress {
  panel: number;
  total: number;
}

export interface QualityReport {
  effectiveDpi: number | null;
  actualExportDpi: number;
  rating: 'green' | 'yellow' | 'red';
  targetWidthPx: number;
  targetHeightPx: number;
  scaleFactor: number | null;
  maxWidthAt150dpiMm: number | null;
  maxHeightAt150dpiMm: number | null;
  warnings: string[];
}

export interface Preset {
  id: string;
  name: string;
  description: string | null;
  widthMm: number;
  heightMm: number;
  frameDepthMm: number;
  overlapMm: number;
  backMarginMm: number;
  wrapMethod: WrapMethod;
  outputDpi: number;
  feather: number;
  isBuiltIn: boolean;
  multiPanel?: MultiPanelConfig | null;
  panelArrangement?: PanelArrangement | null;
  collageTemplateId?: string | null;
  appMode?: string | null;
}

/** The settings file's record; the reply of load_settings always carries all eighteen keys. */
export interface AppSettings {
  canvasConfig: CanvasConfig;
  markerConfig: MarkerConfig;
  feather: number;
  recentFiles: string[];
  edgeLabelConfig: EdgeLabelConfig;
  selectedLogoId: string | null;
  activeCalibrationProfileId: string | null;
  theme: string;
  fontSize: string;
  exportFormat: string;
  tiffCompression: boolean;
  units: string;
  /** Whatever the page stored: one WrapMethod per mode id, null in a file without the key. */
  modeWrapMethods: Record<string, WrapMethod> | null;
  gridEnabled: boolean;
  gridSizeMm: number;
  snapToGrid: boolean;
  snapToEdges: boolean;
  canvasPaddingMm: number;
}

export interface AppInfo {
  version: string;
  buildNumber: number;
  buildDate: string;
}

export interface UpdateCheckResult {
  updateAvailable: boolean;
  latestVersion: string;
  latestBuild: number;
  currentVersion: string;
  currentBuild: number;
  downloadUrl: string | null;
  releaseNotes: string | null;
  releaseDate: string;
  fileSize: number | null;
}

export interface ThumbnailResult {
  thumbnailDataUrl: string;
  sourcePreviewDataUrl: string;
}

export interface AssemblyViewResult {
  previewDataUrl: string;
  widthPx: number;
  heightPx: number;
}
