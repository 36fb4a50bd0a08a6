// Placeholder: the image workflow replaces this component.
export function ImageInfoPanel(_props: Record<string, unknown>): null {
  return null;
}
