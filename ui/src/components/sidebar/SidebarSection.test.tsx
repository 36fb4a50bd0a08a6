import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { SectionsSettled, SidebarSection } from './SidebarSection';

afterEach(cleanup);

// Animation frames run at once here, so a scroll request shows right after the render.
vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => {
  f(0);
  return 1;
});

describe('SidebarSection', () => {
  it('does not pull the list to the sections drawn with it, but brings one opened later into view', () => {
    const scrolled: string[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this.textContent ?? '');
    };
    const settled = { current: false };
    const { rerender } = render(
      <SectionsSettled.Provider value={settled}>
        <SidebarSection title="One" defaultOpen>
          <p>first panel</p>
        </SidebarSection>
      </SectionsSettled.Provider>,
    );
    settled.current = true;
    expect(scrolled).toEqual([]);
    rerender(
      <SectionsSettled.Provider value={settled}>
        <SidebarSection title="One" defaultOpen>
          <p>first panel</p>
        </SidebarSection>
        <SidebarSection title="Two" defaultOpen>
          <p>added later</p>
        </SidebarSection>
      </SectionsSettled.Provider>,
    );
    expect(scrolled).toEqual(['Twoadded later']);
    // Closed, the panel is not drawn at all; opened again, it is brought into view.
    act(() => fireEvent.click(screen.getByText('One')));
    expect(screen.queryByText('first panel')).toBeNull();
    act(() => fireEvent.click(screen.getByText('One')));
    expect(screen.getByText('first panel')).toBeTruthy();
    expect(scrolled).toEqual(['Twoadded later', 'Onefirst panel']);
    expect(screen.getByText('One').closest('button')?.getAttribute('aria-expanded')).toBe('true');
  });
});
