import { describe, expect, it } from 'vitest';
import { buildDateText, updateBuildSuffix, versionLine } from './version';

describe('version texts', () => {
  it('shows the version and build, "…" for what is not known', () => {
    expect(versionLine({ version: '26.0.7', buildNumber: 559, buildDate: '2026-01-02' })).toBe('Version 26.0.7 (Build 559)');
    expect(versionLine(null)).toBe('Version … (Build …)');
    expect(buildDateText({ buildDate: '2026-01-02' })).toBe('2026-01-02');
    expect(buildDateText(undefined)).toBe('…');
  });

  it('adds the update build only when there is one', () => {
    expect(updateBuildSuffix(560)).toBe(' (b560)');
    expect(updateBuildSuffix(0)).toBe('');
  });
});
