// Placeholder: the image workflow replaces this component.
export function PrintOrientationDialog(_props: Record<string, unknown>): null {
  return null;
}
