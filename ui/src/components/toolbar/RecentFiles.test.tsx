import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from '../../i18n';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { RecentFiles } from './RecentFiles';

const initialCanvas = useCanvasStore.getState();

beforeAll(async () => {
  await i18n.changeLanguage('de');
});
beforeEach(() => {
  useCanvasStore.setState({ recentFiles: ['/fotos/a.jpg', '/fotos/b.jpg'] });
});
afterEach(() => {
  cleanup();
  useCanvasStore.setState(initialCanvas, true);
});

describe('recent files', () => {
  it('Escape closes the open list and gives the focus back to its button', () => {
    render(<RecentFiles />);
    const button = screen.getByRole('button', { name: 'Zuletzt geöffnet' });
    fireEvent.click(button);
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.keyDown(screen.getAllByRole('menuitem')[0], { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it('a click outside closes the list', () => {
    render(
      <>
        <RecentFiles />
        <p>draussen</p>
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Zuletzt geöffnet' }));
    fireEvent.mouseDown(screen.getByText('draussen'));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
