// Placeholder: the calibration work replaces this component.
export function CalibrationDialog(_props: Record<string, unknown>): null {
  return null;
}
