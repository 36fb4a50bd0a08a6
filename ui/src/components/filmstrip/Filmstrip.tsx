// Placeholder: the image workflow replaces this component.
export function Filmstrip(_props: Record<string, unknown>): null {
  return null;
}
