// Every page action is one record: the toolbar, the page's keys and the native menu call the same run.

export type AppMode = 'single' | 'multipanel' | 'collage' | (string & {});

/** What actions may do to the application root's own state. */
export interface ActionContext {
  appMode(): AppMode;
  setAppMode(mode: AppMode): void;
  toggleSidebar(): void;
  openAbout(): void;
  openSettings(): void;
}

export interface Action {
  name: string;
  /** The native menu item that sends this action as "menu-action". */
  menuId?: string;
  /** The page's own key for it; GTK takes the same key for the menu first, WebDriver only reaches this. */
  key?: (event: KeyboardEvent) => boolean;
  /** The shortcut as the user reads it, for hints. */
  hint?: string;
  run(ctx: ActionContext): void | Promise<void>;
}
