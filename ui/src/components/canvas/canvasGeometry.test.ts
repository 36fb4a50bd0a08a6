import { describe, expect, it } from 'vitest';
import { faceFractions, pictureBounds } from './pictureBounds';
import { INITIAL_ZOOM, stepZoom, wheelSteps } from './wheelSteps';

describe('zoom steps', () => {
  it.each([
    [3.5, 1, 4.2],
    [3.5, -1, 2.9],
    [14, 1, 14],
    [2, -1, 2],
    [13, 1, 14],
    [3.5, 3, 6],
  ])('%f and %i steps gives %f', (z, steps, want) => {
    expect(stepZoom(z, steps)).toBeCloseTo(want, 10);
  });

  it('counts a wheel notch as one step, whatever its size', () => {
    expect(wheelSteps({ deltaY: -3, deltaMode: 1 }, 0).steps).toBe(1);
    expect(wheelSteps({ deltaY: 40, deltaMode: 0, wheelDeltaY: -120 }, 0).steps).toBe(-1);
    expect(wheelSteps({ deltaY: -400, deltaMode: 0, wheelDeltaY: 360 }, 0).steps).toBe(1);
  });

  it('adds touchpad deltas up to one step per hundred pixels and starts again on a turn', () => {
    let acc = 0;
    let zoom = INITIAL_ZOOM;
    const feed = (deltas: number[]) => {
      let steps = 0;
      for (const d of deltas) {
        const r = wheelSteps({ deltaY: d, deltaMode: 0, wheelDeltaY: -d * 3 + 1 }, acc);
        acc = r.accumulated;
        steps += r.steps;
      }
      zoom = stepZoom(zoom, steps);
      return steps;
    };
    expect(feed(Array(19).fill(-5))).toBe(0); // 95 px: not yet a step
    expect(feed([-5])).toBe(1);
    expect(feed(Array(40).fill(-5))).toBe(2);
    expect(zoom).toBeCloseTo(6, 10);
    expect(feed([-50, 60, 60])).toBe(-1); // the turn drops the 50 px up
  });
});

describe('picture bounds', () => {
  it.each([
    [3000, 2000, { x: 32, y: 65.333, w: 800, h: 533.333 }], // wide: full width
    [1000, 2000, { x: 282, y: 32, w: 300, h: 600 }], // tall: full height
  ])('fits %i x %i into 864 x 664 less 32 px padding, centred', (w, h, want) => {
    const b = pictureBounds(w, h, 864, 664)!;
    for (const k of ['x', 'y', 'w', 'h'] as const) expect(b[k]).toBeCloseTo(want[k], 2);
  });

  it('has no bounds without a natural size or without room', () => {
    expect(pictureBounds(0, 100, 800, 600)).toBeNull();
    expect(pictureBounds(100, 100, 64, 600)).toBeNull();
  });

  it('leaves the 600 x 400 face of a sheet with 25 mm frame and margin bright', () => {
    const { fx, fy } = faceFractions(600, 400, 25, 25);
    expect(fx).toBeCloseTo(50 / 700, 12);
    expect(fy).toBeCloseTo(50 / 500, 12);
  });
});
