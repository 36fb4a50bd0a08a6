// Placeholder: the image workflow replaces this component.
export function QualityPanel(_props: Record<string, unknown>): null {
  return null;
}
