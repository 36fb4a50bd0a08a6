import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { CalibrationProfile } from '../../types/records';
import { SettingsDialog } from './SettingsDialog';

// The calibration dialog is its own work; here it only has to be a dialog that can be open.
vi.mock('../calibration/CalibrationDialog', () => ({
  CalibrationDialog: ({ open }: { open: boolean }) =>
    open ? <div role="dialog" aria-modal="true" data-testid="calibration-dialog" /> : null,
}));

const profile = (id: string, factorLength: number, factorWidth: number): CalibrationProfile => ({
  id, name: id, factorLength, factorWidth, testWidthMm: 100, testLengthMm: 100, defaultOrientation: null, notes: '', createdAt: '',
});

const initial = useCanvasStore.getState();
beforeAll(async () => {
  await i18n.changeLanguage('de');
});
afterEach(() => {
  cleanup();
  useCanvasStore.setState(initial, true);
});

function show(activeId: string | null, profiles: CalibrationProfile[]) {
  const onClose = vi.fn();
  useCanvasStore.setState({ activeCalibrationProfileId: activeId, calibrationProfiles: profiles, loadCalibrationProfiles: async () => profiles });
  render(<SettingsDialog open onClose={onClose} />);
  return onClose;
}

describe('SettingsDialog', () => {
  it.each([
    ['p', [profile('p', 1.02, 1.0)], 'Länge +2.00 % · Breite 0.00 %'],
    ['p', [profile('p', 0.9901, 1.015)], 'Länge -0.99 % · Breite +1.50 %'],
    ['gone', [profile('p', 1.02, 1.0)], null],
    [null, [profile('p', 1.02, 1.0)], null],
  ])('active %s shows the hint %s', (activeId, profiles, hint) => {
    show(activeId, profiles);
    const text = screen.getByTestId('settings-dialog').textContent ?? '';
    if (hint) expect(text).toContain(hint);
    else expect(text).not.toContain('Kalibrierung aktiv');
  });

  it('leaves Escape to the calibration dialog opened from it', () => {
    const onClose = show(null, []);
    fireEvent.click(screen.getByText('Verwalten…'));
    expect(screen.getByTestId('calibration-dialog')).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: 'Escape' }); // still its own
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closes on Escape, on the backdrop and on its close button, not on a click inside', () => {
    const onClose = show(null, []);
    const card = screen.getByTestId('settings-dialog');
    fireEvent.mouseDown(card);
    fireEvent.click(card);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(card, { key: 'Escape' });
    fireEvent.mouseDown(card.parentElement!);
    fireEvent.click(card.parentElement!);
    fireEvent.click(screen.getByLabelText('Schliessen'));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('switches the language and marks the current choices from the stores', async () => {
    show(null, []);
    expect(screen.getByText('Dunkel').getAttribute('aria-pressed')).toBe('true');
    await act(async () => {
      fireEvent.click(screen.getByText('English'));
    });
    expect(i18n.language).toBe('en');
    expect(screen.getByText('English').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('Settings')).toBeTruthy();
    await act(async () => {
      await i18n.changeLanguage('de');
    });
  });
});
