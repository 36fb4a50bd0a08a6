import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { ErrorBoundary } from './ErrorBoundary';

beforeAll(async () => {
  await i18n.changeLanguage('de');
});
afterEach(cleanup);

describe('ErrorBoundary', () => {
  it('replaces only its own part and draws it again on "Erneut versuchen"', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    function Fragile() {
      if (fail) throw new Error('the view broke');
      return <p>view</p>;
    }
    render(
      <>
        <ErrorBoundary>
          <p>sidebar</p>
        </ErrorBoundary>
        <ErrorBoundary>
          <Fragile />
        </ErrorBoundary>
      </>,
    );
    expect(screen.getByText('sidebar')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('Ein Fehler ist aufgetreten');
    expect(screen.getByText('the view broke')).toBeTruthy();
    expect(quiet.mock.calls.some((c) => c[0] === 'ErrorBoundary caught:')).toBe(true);
    fail = false;
    fireEvent.click(screen.getByText('Erneut versuchen'));
    expect(screen.getByText('view')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    quiet.mockRestore();
  });
});
