// Placeholder: the image workflow replaces this component.
export function PresetsPanel(_props: Record<string, unknown>): null {
  return null;
}
