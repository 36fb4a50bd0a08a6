// Placeholder: the image workflow replaces this component.
export function MarkersPanel(_props: Record<string, unknown>): null {
  return null;
}
