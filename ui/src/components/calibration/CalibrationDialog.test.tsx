import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from '../../i18n';
import { installFakeBridge, type FakeBridge } from '../../testing/fakeBridge';
import { WIZARD_STORAGE_KEY } from '../../logic/calibration';
// The store before its slice: the slice's module reaches the store through the collage store.
import { useCanvasStore } from '../../stores/useCanvasStore';
import { resetSettingsPersistence } from '../../stores/canvas/coreSlice';
import type { AppSettings, CalibrationProfile } from '../../types/records';
import { CalibrationDialog } from './CalibrationDialog';

const initialCanvas = useCanvasStore.getState();

const profile = (over: Partial<CalibrationProfile>): CalibrationProfile => ({
  id: 'cal-a',
  name: 'Baumwolle',
  factorLength: 500 / 495,
  factorWidth: 500 / 505,
  testWidthMm: 500,
  testLengthMm: 500,
  defaultOrientation: null,
  rollWidthMm: 1118,
  notes: '',
  createdAt: '2026-12-01',
  ...over,
});

let bridge: FakeBridge;
let files: CalibrationProfile[];
let settingsFile: Partial<AppSettings>;
const savedActiveIds = () => bridge.argsOf('save_settings').map((a) => a.settings.activeCalibrationProfileId);

async function setup(opts: { active?: string | null; units?: 'metric' | 'imperial'; list?: CalibrationProfile[] } = {}) {
  files = opts.list ?? [profile({ id: 'cal-a', notes: 'matt' }), profile({ id: 'cal-b', name: 'Leinen', factorLength: 1.02, factorWidth: 1 })];
  settingsFile = {
    canvasConfig: initialCanvas.config,
    markerConfig: initialCanvas.markerConfig,
    feather: 3,
    recentFiles: [],
    edgeLabelConfig: initialCanvas.edgeLabelConfig,
    selectedLogoId: null,
    activeCalibrationProfileId: opts.active ?? null,
    units: opts.units ?? 'metric',
  };
  bridge = installFakeBridge({
    load_settings: () => ({ ...(settingsFile as AppSettings) }),
    save_settings: ({ settings }) => {
      settingsFile = settings;
      return null;
    },
    list_calibration_profiles: () => files,
    save_calibration_profile: ({ profile: p }) => {
      const stored = { ...p, id: p.id || `cal-new${files.length}`, createdAt: p.createdAt || '2026-12-31' };
      files = files.some((f) => f.id === stored.id) ? files.map((f) => (f.id === stored.id ? stored : f)) : [...files, stored];
      return stored;
    },
    delete_calibration_profile: ({ id }) => {
      files = files.filter((f) => f.id !== id);
      return null;
    },
    'plugin:dialog|save': () => '/home/u/Muster/test',
    export_calibration_pattern: () => null,
    set_menu_language: () => null,
    sync_menu_check: () => null,
  });
  await useCanvasStore.getState().loadSettingsFromDisk();
  const onClose = vi.fn();
  render(<CalibrationDialog open onClose={onClose} />);
  await screen.findByText('Baumwolle');
  return { onClose };
}

const byTestId = (id: string) => screen.getByTestId(id);
const rowOf = (name: string) => screen.getAllByTestId('cal-profile').find((r) => r.dataset.name === name)!;
const type = (testId: string, text: string) => fireEvent.change(byTestId(testId), { target: { value: text } });

beforeEach(async () => {
  resetSettingsPersistence();
  useCanvasStore.setState(initialCanvas, true);
  localStorage.clear();
  await i18n.changeLanguage('en');
});

afterEach(() => {
  cleanup();
  bridge?.uninstall();
  vi.restoreAllMocks();
});

describe('CalibrationDialog list', () => {
  it('marks the active profile and shows each change with its own sign', async () => {
    await setup({ active: 'cal-a' });
    expect(rowOf('Baumwolle').dataset.active).toBe('true');
    expect(within(rowOf('Baumwolle')).getByTestId('cal-hint').textContent).toBe(
      'Calibration active: length +1.01 % · width -0.99 % (file is exported scaled accordingly) · matt',
    );
    expect(within(rowOf('Leinen')).getByTestId('cal-hint').textContent).toContain('length +2.00 % · width 0.00 %');
    expect(byTestId('cal-none').textContent).not.toContain('✓');
  });

  it('writes a new choice to the settings file at once, not a second later', async () => {
    await setup({ active: 'cal-a' });
    fireEvent.click(within(rowOf('Leinen')).getByTestId('cal-select'));
    await waitFor(() => expect(savedActiveIds()).toEqual(['cal-b']), { timeout: 500 });
    fireEvent.click(byTestId('cal-none'));
    await waitFor(() => expect(savedActiveIds()).toEqual(['cal-b', null]), { timeout: 500 });
    expect(byTestId('cal-none').textContent).toContain('✓');
  });

  it('deletes only after the confirmation; deleting the active profile stores no compensation', async () => {
    await setup({ active: 'cal-a' });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(Promise.resolve(false) as never);
    fireEvent.click(within(rowOf('Baumwolle')).getByTestId('cal-delete'));
    await waitFor(() => expect(confirm).toHaveBeenCalledWith('Really delete profile "Baumwolle"?'));
    expect(bridge.argsOf('delete_calibration_profile')).toEqual([]);

    confirm.mockReturnValueOnce(Promise.resolve(true) as never);
    fireEvent.click(within(rowOf('Baumwolle')).getByTestId('cal-delete'));
    await waitFor(() => expect(screen.queryByText('Baumwolle')).toBeNull());
    expect(bridge.argsOf('delete_calibration_profile')).toEqual([{ id: 'cal-a' }]);
    await waitFor(() => expect(savedActiveIds()).toEqual([null]), { timeout: 500 });
    expect(byTestId('cal-none').textContent).toContain('✓');
  });
});

describe('CalibrationDialog wizard', () => {
  it('saves the pattern with ".jpg" added, pauses at step 3, resumes and saves the active profile', async () => {
    await setup({ active: 'cal-b' });
    fireEvent.click(byTestId('cal-new'));
    expect(byTestId('cal-size-1').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(byTestId('cal-next'));
    expect(screen.getByText(/Save the test image \(500 × 500 mm/)).toBeTruthy();
    fireEvent.click(byTestId('cal-export'));
    await waitFor(() => expect(bridge.argsOf('export_calibration_pattern')).toHaveLength(1));
    expect(bridge.argsOf('plugin:dialog|save')[0]).toMatchObject({
      defaultPath: 'calibration-500x500-realistic.jpg',
      filters: [{ name: 'JPEG', extensions: ['jpg', 'jpeg'] }],
    });
    expect(bridge.argsOf('export_calibration_pattern')[0]).toEqual({
      widthMm: 500, heightMm: 500, variant: 'realistic', lang: 'en', unit: 'metric', outputPath: '/home/u/Muster/test.jpg',
    });
    await waitFor(() => expect((byTestId('cal-export') as HTMLButtonElement).disabled).toBe(false));
    expect(byTestId('cal-exported').textContent).toBe('Saved: test.jpg. Print the test image at 100 % scale, then click “Next”.');

    fireEvent.click(byTestId('cal-next'));
    fireEvent.click(byTestId('cal-continue-later'));
    expect(byTestId('cal-resume-banner').textContent).toContain('Calibration in progress (step 3/4)');
    expect(JSON.parse(localStorage.getItem(WIZARD_STORAGE_KEY)!)).toMatchObject({ step: 3, testLengthMm: 500 });

    fireEvent.click(byTestId('cal-resume'));
    expect(byTestId('cal-wizard').dataset.step).toBe('3');
    fireEvent.click(byTestId('cal-next'));
    type('cal-measured-length', '495');
    type('cal-measured-width', '490,0');
    expect(byTestId('cal-computed').textContent).toContain('length +1.01 % · width +2.04 %');
    type('cal-name', ' Premium ');
    fireEvent.click(byTestId('cal-save-profile'));

    await waitFor(() => expect(rowOf('Premium').dataset.active).toBe('true'), { timeout: 500 });
    expect(bridge.argsOf('save_calibration_profile')[0].profile).toMatchObject({
      id: '', name: 'Premium', factorLength: 500 / 495, factorWidth: 500 / 490, testLengthMm: 500, testWidthMm: 500, rollWidthMm: null,
    });
    const newId = rowOf('Premium').dataset.id;
    expect(savedActiveIds()).toEqual([newId]);
    expect(localStorage.getItem(WIZARD_STORAGE_KEY)).toBeNull();
  });

  it('shows an error beside a value it cannot read and keeps Save off', async () => {
    await setup();
    fireEvent.click(byTestId('cal-new'));
    for (let i = 0; i < 3; i++) fireEvent.click(byTestId('cal-next'));
    type('cal-measured-length', '505,5');
    type('cal-measured-width', '50x');
    expect(screen.queryByTestId('cal-measured-length-error')).toBeNull();
    expect(byTestId('cal-measured-width-error').textContent).toBe('Not a valid number (e.g. 505.5 or 505,5).');
    expect((byTestId('cal-save-profile') as HTMLButtonElement).disabled).toBe(true);
    type('cal-measured-width', '0');
    expect((byTestId('cal-save-profile') as HTMLButtonElement).disabled).toBe(false);
  });

  it('keeps the typed lengths and the test size when the unit setting changes under the open wizard', async () => {
    await setup();
    fireEvent.click(byTestId('cal-new'));
    for (let i = 0; i < 3; i++) fireEvent.click(byTestId('cal-next'));
    type('cal-measured-length', '495');
    type('cal-measured-width', '490');
    const hint = byTestId('cal-computed').textContent;
    act(() => useCanvasStore.setState({ units: 'imperial' }));
    expect((byTestId('cal-measured-length') as HTMLInputElement).value).toBe('19.4882');
    expect(screen.getByText(/Target: 19\.69 × 19\.69 in/)).toBeTruthy();
    expect(byTestId('cal-computed').textContent).toBe(hint);
  });

  it('leaves the export error under the button when the pattern cannot be written', async () => {
    await setup();
    bridge.on('export_calibration_pattern', () => {
      throw 'Failed to save pattern: No such file or directory';
    });
    fireEvent.click(byTestId('cal-new'));
    fireEvent.click(byTestId('cal-next'));
    fireEvent.click(byTestId('cal-export'));
    expect((await screen.findByTestId('cal-export-error')).textContent).toBe('Failed to save pattern: No such file or directory');
    expect(screen.queryByTestId('cal-exported')).toBeNull();
  });

  it('closes on Escape in every view but on a backdrop click only in the list', async () => {
    const { onClose } = await setup();
    fireEvent.click(byTestId('cal-new'));
    const backdrop = byTestId('calibration-dialog').parentElement!;
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(WIZARD_STORAGE_KEY)).toBeNull();
    fireEvent.click(byTestId('cal-cancel'));
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('CalibrationDialog editor', () => {
  it('saves a new orientation without touching the stored factors or roll width', async () => {
    await setup({ units: 'imperial', list: [profile({ factorLength: 1.0123456789, factorWidth: 0.987654321, rollWidthMm: 1200 })] });
    fireEvent.click(within(rowOf('Baumwolle')).getByTestId('cal-edit'));
    expect((byTestId('cal-roll-width') as HTMLInputElement).value).toBe('47.2');
    fireEvent.click(byTestId('cal-orientation-crosswise'));
    fireEvent.click(byTestId('cal-edit-save'));
    await waitFor(() => expect(bridge.argsOf('save_calibration_profile')).toHaveLength(1));
    expect(bridge.argsOf('save_calibration_profile')[0].profile).toEqual({
      ...profile({ factorLength: 1.0123456789, factorWidth: 0.987654321, rollWidthMm: 1200 }),
      defaultOrientation: 'crosswise',
    });
    await screen.findByTestId('cal-list');
  });

  it('edits a profile without a test size through its factors', async () => {
    await setup({ list: [profile({ testLengthMm: 0, testWidthMm: 0, factorLength: 1.03, factorWidth: 1.01 })] });
    fireEvent.click(within(rowOf('Baumwolle')).getByTestId('cal-edit'));
    expect(screen.queryByTestId('cal-edit-measured-length')).toBeNull();
    expect((byTestId('cal-edit-factor-length') as HTMLInputElement).value).toBe('1.0300');
    type('cal-edit-factor-width', '1,02');
    act(() => {
      fireEvent.blur(byTestId('cal-edit-factor-width'));
    });
    expect(byTestId('cal-edit-hint').textContent).toContain('length +3.00 % · width +2.00 %');
    fireEvent.click(byTestId('cal-edit-save'));
    await waitFor(() => expect(bridge.argsOf('save_calibration_profile')).toHaveLength(1));
    expect(bridge.argsOf('save_calibration_profile')[0].profile).toMatchObject({ factorLength: 1.03, factorWidth: 1.02 });
  });
});
