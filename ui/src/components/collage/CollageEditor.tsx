// Placeholder: the collage work replaces this component.
export function CollageEditor(_props: Record<string, unknown>): null {
  return null;
}
