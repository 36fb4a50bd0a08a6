// Placeholder: the image workflow replaces this component.
export function EdgeLabelsPanel(_props: Record<string, unknown>): null {
  return null;
}
