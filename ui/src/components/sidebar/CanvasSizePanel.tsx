// Placeholder: the image workflow replaces this component.
export function CanvasSizePanel(_props: Record<string, unknown>): null {
  return null;
}
