// Placeholder: the multi-panel work replaces this component.
export function TriptychPanel(_props: Record<string, unknown>): null {
  return null;
}
