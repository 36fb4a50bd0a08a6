// Placeholder: the image workflow replaces this component.
export function BacksideLogoPanel(_props: Record<string, unknown>): null {
  return null;
}
