// Placeholder: the multi-panel work replaces this component.
export function MultiPanelOverlay(_props: Record<string, unknown>): null {
  return null;
}
