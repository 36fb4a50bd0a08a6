// Placeholder: the multi-panel work replaces this component.
export function CropOverlay(_props: Record<string, unknown>): null {
  return null;
}
