// One collapsible block of the sidebar; a closed section does not draw its panel at all.
import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { ChevronIcon } from '../app/icons';

/** True once the list that holds the sections has been drawn: the sections drawn with it stay put. */
export const SectionsSettled = createContext<{ current: boolean }>({ current: true });

export interface SidebarSectionProps {
  title: string;
  defaultOpen?: boolean;
  children: ReactNode;
}

export function SidebarSection({ title, defaultOpen = false, children }: SidebarSectionProps) {
  const [open, setOpen] = useState(defaultOpen);
  const block = useRef<HTMLElement>(null);
  const settled = useContext(SectionsSettled);
  // Sections that open with the list itself would each pull it down to themselves; only a section
  // opened or added later is brought into view.
  const quiet = useRef(!settled.current);

  useEffect(() => {
    if (!open) return;
    if (quiet.current) {
      quiet.current = false;
      return;
    }
    const frame = requestAnimationFrame(() => {
      block.current?.scrollIntoView?.({ behavior: 'smooth', block: 'nearest' });
    });
    return () => cancelAnimationFrame(frame);
  }, [open]);

  return (
    <section ref={block} className="vrl-section" data-open={open} data-testid="sidebar-section">
      <button type="button" className="vrl-section-header vrl-focus" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <ChevronIcon className="vrl-chevron" />
        <span className="vrl-section-title">{title}</span>
      </button>
      {open && <div className="vrl-section-body">{children}</div>}
    </section>
  );
}
