// Every native command with its argument object and its reply, as the native command table reads
// and writes them. `?` marks arguments the native side reads as optional (absent or null: none).
import type {
  AppInfo,
  AppSettings,
  AssemblyViewResult,
  BacksideConfig,
  BatchJob,
  BatchResult,
  CalibrationProfile,
  CanvasConfig,
  CanvasExportResult,
  CanvasPrepareResult,
  CollageConfig,
  CollageTemplate,
  CropRect,
  EdgeLabelConfig,
  ExportConfig,
  ExportResult,
  ImageInfo,
  LogoProfile,
  MarkerConfig,
  MultiPanelConfig,
  PanelArrangement,
  PanelSourceRect,
  Preset,
  PrintOrientation,
  QualityReport,
  ThumbnailResult,
  TriptychConfig,
  UpdateCheckResult,
} from './records';
import type { DialogFilter } from '../bridge';

type Opt<T> = T | null;
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
type NoArgs = {};

interface Cmd<A, R> {
  args: A;
  reply: R;
}

export interface Commands {
  // Application
  ping: Cmd<NoArgs, 'pong'>;
  get_app_info: Cmd<NoArgs, AppInfo>;
  check_quality: Cmd<{ imageWidth: number; imageHeight: number; config: CanvasConfig }, QualityReport>;

  // Image intake and previews
  load_image: Cmd<{ path: string }, ImageInfo>;
  generate_thumbnail: Cmd<{ path: string }, ThumbnailResult>;
  generate_filmstrip_thumbnail: Cmd<{ path: string }, { thumbnailDataUrl: string }>;
  generate_source_preview: Cmd<{ path: string }, { sourcePreviewDataUrl: string }>;

  // Exports and renders
  export_canvas: Cmd<
    {
      imagePath: string;
      outputPath: string;
      config: CanvasConfig;
      exportConfig: ExportConfig;
      markerConfig: MarkerConfig;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      crop?: Opt<CropRect>;
      feather?: Opt<number>;
      backsideConfig?: Opt<BacksideConfig>;
      logoProfile?: Opt<LogoProfile>;
      orientation?: Opt<PrintOrientation>;
    },
    CanvasExportResult
  >;
  export_triptych: Cmd<
    {
      imagePath: string;
      outputDir: string;
      config: CanvasConfig;
      triptychConfig: TriptychConfig;
      exportConfig: ExportConfig;
      markerConfig: MarkerConfig;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      crop?: Opt<CropRect>;
      feather?: Opt<number>;
      orientation?: Opt<PrintOrientation>;
    },
    ExportResult[]
  >;
  export_multi_panel: Cmd<
    {
      imagePath: string;
      outputDir: string;
      multiPanelConfig: MultiPanelConfig;
      panelRects: PanelSourceRect[];
      canvasConfig: CanvasConfig;
      exportConfig: ExportConfig;
      markerConfig: MarkerConfig;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      feather?: Opt<number>;
      backsideConfig?: Opt<BacksideConfig>;
      logoProfile?: Opt<LogoProfile>;
      orientation?: Opt<PrintOrientation>;
    },
    ExportResult[]
  >;
  batch_process: Cmd<
    {
      jobs: BatchJob[];
      config: CanvasConfig;
      exportConfig: ExportConfig;
      markerConfig: MarkerConfig;
      feather?: Opt<number>;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      logoProfile?: Opt<LogoProfile>;
    },
    BatchResult
  >;
  prepare_canvas: Cmd<
    {
      imagePath: string;
      config: CanvasConfig;
      crop?: Opt<CropRect>;
      feather?: Opt<number>;
      markerConfig?: Opt<MarkerConfig>;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      fileName?: Opt<string>;
      logoProfile?: Opt<LogoProfile>;
      sourcePreview?: Opt<string>;
      origWidth?: Opt<number>;
      origHeight?: Opt<number>;
      multiPanelConfig?: Opt<MultiPanelConfig>;
      currentPanelIndex?: Opt<number>;
      previewLongEdge?: Opt<number>;
      fullSource?: Opt<boolean>;
    },
    CanvasPrepareResult
  >;
  prepare_assembly_view: Cmd<
    {
      imagePath: string;
      multiPanelConfig: MultiPanelConfig;
      panelRects: PanelSourceRect[];
      canvasConfig: CanvasConfig;
      sourcePreview?: Opt<string>;
      origWidth?: Opt<number>;
      origHeight?: Opt<number>;
    },
    AssemblyViewResult
  >;
  calculate_panel_arrangement: Cmd<
    {
      multiPanelConfig: MultiPanelConfig;
      imageWidth: number;
      imageHeight: number;
      frameDepthMm: number;
      isImageWrap: boolean;
    },
    PanelArrangement
  >;
  cancel_export: Cmd<NoArgs, null>;

  // Collage and calibration pattern
  export_collage: Cmd<
    {
      collageConfig: CollageConfig;
      canvasConfig: CanvasConfig;
      exportConfig: ExportConfig;
      markerConfig: MarkerConfig;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      logoProfile?: Opt<LogoProfile>;
      outputPath: string;
      feather?: Opt<number>;
      orientation?: Opt<PrintOrientation>;
    },
    ExportResult
  >;
  prepare_collage_preview: Cmd<
    {
      collageConfig: CollageConfig;
      canvasConfig: CanvasConfig;
      markerConfig?: Opt<MarkerConfig>;
      edgeLabelConfig?: Opt<EdgeLabelConfig>;
      logoProfile?: Opt<LogoProfile>;
    },
    CanvasPrepareResult
  >;
  export_calibration_pattern: Cmd<
    {
      widthMm: number;
      heightMm: number;
      variant: string;
      lang: string;
      unit?: Opt<string>;
      outputPath: string;
    },
    null
  >;

  // Shell: menu, opened files, update check
  sync_menu_check: Cmd<{ id: string; checked: boolean }, null>;
  set_menu_language: Cmd<{ lang: string }, null>;
  take_pending_open_files: Cmd<NoArgs, string[]>;
  check_for_updates: Cmd<NoArgs, UpdateCheckResult>;

  // Settings and recent files
  load_settings: Cmd<NoArgs, AppSettings>;
  save_settings: Cmd<{ settings: AppSettings }, null>;
  add_recent_file: Cmd<{ filePath: string }, string[]>;
  get_recent_files: Cmd<NoArgs, string[]>;

  // Presets
  list_presets: Cmd<NoArgs, Preset[]>;
  save_preset: Cmd<{ preset: Preset }, null>;
  delete_preset: Cmd<{ presetId: string }, null>;

  // Collage templates
  list_collage_templates: Cmd<NoArgs, CollageTemplate[]>;
  save_collage_template: Cmd<{ template: CollageTemplate }, null>;
  delete_collage_template: Cmd<{ templateId: string }, null>;

  // Logos
  upload_logo: Cmd<{ sourcePath: string; name: string }, LogoProfile>;
  update_logo: Cmd<{ profile: LogoProfile }, null>;
  delete_logo: Cmd<{ logoId: string }, null>;
  list_logos: Cmd<NoArgs, LogoProfile[]>;

  // Calibration profiles
  list_calibration_profiles: Cmd<NoArgs, CalibrationProfile[]>;
  save_calibration_profile: Cmd<{ profile: CalibrationProfile }, CalibrationProfile>;
  delete_calibration_profile: Cmd<{ id: string }, null>;
  set_calibration_profile_orientation: Cmd<
    { id: string; orientation?: Opt<PrintOrientation> },
    CalibrationProfile
  >;

  // The shell's facilities (answered by the window, not the command table)
  'plugin:dialog|open': Cmd<
    { title?: string; multiple?: boolean; directory?: boolean; filters?: DialogFilter[]; defaultPath?: string },
    string | string[] | null
  >;
  'plugin:dialog|save': Cmd<{ title?: string; filters?: DialogFilter[]; defaultPath?: string }, string | null>;
  'plugin:dialog|message': Cmd<{ message: string; title?: string; kind?: 'info' | 'warning' | 'error' }, null>;
  'plugin:dialog|ask': Cmd<{ message: string; title?: string; kind?: 'info' | 'warning' | 'error' }, boolean>;
  'plugin:dialog|confirm': Cmd<{ message: string; title?: string; kind?: 'info' | 'warning' | 'error' }, boolean>;
  'plugin:window|is_fullscreen': Cmd<NoArgs, boolean>;
  'plugin:window|set_fullscreen': Cmd<{ fullscreen: boolean }, null>;
  // The collage editor holds Ctrl+D and Ctrl+A: the window offers them to the page before the menu.
  'plugin:window|set_page_keys': Cmd<{ held: boolean }, null>;
  'plugin:opener|open_url': Cmd<{ url: string }, null>;
  'plugin:opener|open_path': Cmd<{ path: string }, null>;
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandReply<K extends CommandName> = Commands[K]['reply'];

/** The argument list of `invoke`: the object may be left out only when every key is optional. */
export type InvokeArgs<K extends CommandName> = NoArgs extends CommandArgs<K>
  ? [args?: CommandArgs<K>]
  : [args: CommandArgs<K>];

/** Every command name at run time; the record's type makes the list match the map exactly. */
const commandNames: Record<CommandName, true> = {
  ping: true,
  get_app_info: true,
  check_quality: true,
  load_image: true,
  generate_thumbnail: true,
  generate_filmstrip_thumbnail: true,
  generate_source_preview: true,
  export_canvas: true,
  export_triptych: true,
  export_multi_panel: true,
  batch_process: true,
  prepare_canvas: true,
  prepare_assembly_view: true,
  calculate_panel_arrangement: true,
  cancel_export: true,
  export_collage: true,
  prepare_collage_preview: true,
  export_calibration_pattern: true,
  sync_menu_check: true,
  set_menu_language: true,
  take_pending_open_files: true,
  check_for_updates: true,
  load_settings: true,
  save_settings: true,
  add_recent_file: true,
  get_recent_files: true,
  list_presets: true,
  save_preset: true,
  delete_preset: true,
  list_collage_templates: true,
  save_collage_template: true,
  delete_collage_template: true,
  upload_logo: true,
  update_logo: true,
  delete_logo: true,
  list_logos: true,
  list_calibration_profiles: true,
  save_calibration_profile: true,
  delete_calibration_profile: true,
  set_calibration_profile_orientation: true,
  'plugin:dialog|open': true,
  'plugin:dialog|save': true,
  'plugin:dialog|message': true,
  'plugin:dialog|ask': true,
  'plugin:dialog|confirm': true,
  'plugin:window|is_fullscreen': true,
  'plugin:window|set_fullscreen': true,
  'plugin:window|set_page_keys': true,
  'plugin:opener|open_url': true,
  'plugin:opener|open_path': true,
};
export const COMMAND_NAMES = Object.keys(commandNames) as CommandName[];
