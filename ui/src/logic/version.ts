// Version texts of the About dialog and the update notice.
import type { AppInfo } from '../types/records';

const MISSING = '…';

/** "Version 26.0.7 (Build 559)"; a value not known (yet) shows as "…". */
export function versionLine(info: Partial<AppInfo> | null | undefined): string {
  const version = info?.version || MISSING;
  const build = info?.buildNumber ?? MISSING;
  return `Version ${version} (Build ${build})`;
}

export function buildDateText(info: Partial<AppInfo> | null | undefined): string {
  return info?.buildDate || MISSING;
}

/** " (b560)" after the update notice's message, nothing for build 0. */
export function updateBuildSuffix(latestBuild: number | null | undefined): string {
  return latestBuild && latestBuild > 0 ? ` (b${latestBuild})` : '';
}
