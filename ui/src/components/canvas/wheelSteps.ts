// Turns wheel events into zoom steps. A wheel notch is one step; touchpads send many small smooth
// deltas, which count one step per WHEEL_PIXELS of accumulated movement.

export const WHEEL_PIXELS = 100;

export interface WheelLike {
  deltaY: number;
  deltaMode: number;
  /** The legacy delta: multiples of 120 for a wheel's notches. */
  wheelDeltaY?: number;
}

/** Returns the steps (positive: wheel turned up, zoom in) and the new accumulated pixel delta. */
export function wheelSteps(e: WheelLike, accumulated: number): { steps: number; accumulated: number } {
  if (e.deltaY === 0) return { steps: 0, accumulated };
  const notch = e.deltaMode !== 0 || (e.wheelDeltaY !== undefined && e.wheelDeltaY !== 0 && e.wheelDeltaY % 120 === 0);
  if (notch) return { steps: e.deltaY < 0 ? 1 : -1, accumulated: 0 };
  // A turn of direction starts counting again.
  let acc = Math.sign(accumulated) === Math.sign(e.deltaY) ? accumulated + e.deltaY : e.deltaY;
  const whole = Math.trunc(acc / WHEEL_PIXELS);
  acc -= whole * WHEEL_PIXELS;
  return { steps: -whole, accumulated: acc };
}

export const MIN_ZOOM = 2;
export const MAX_ZOOM = 14;
export const INITIAL_ZOOM = 3.5;
export const ZOOM_STEP = 1.2;

/** The zoom after `steps` wheel steps, each rounded to one decimal and kept within 2 … 14. */
export function stepZoom(zoom: number, steps: number): number {
  let z = zoom;
  for (let i = 0; i < Math.abs(steps); i++) {
    z = steps > 0 ? z * ZOOM_STEP : z / ZOOM_STEP;
    z = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.round(z * 10) / 10));
  }
  return z;
}
