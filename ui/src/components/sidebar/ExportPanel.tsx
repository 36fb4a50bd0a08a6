// Placeholder: the image workflow replaces this component.
export function ExportPanel(_props: Record<string, unknown>): null {
  return null;
}
