// Placeholder: the image workflow replaces this component.
export function WrapPanel(_props: Record<string, unknown>): null {
  return null;
}
