// Placeholder: the collage work replaces this component.
export function CollagePanel(_props: Record<string, unknown>): null {
  return null;
}
