// Placeholder: the multi-panel work replaces this component.
export function MultiPanelPanel(_props: Record<string, unknown>): null {
  return null;
}
