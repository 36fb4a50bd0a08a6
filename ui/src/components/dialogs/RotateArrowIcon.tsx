// A round arrow of 280° that tells a print will be turned; drawn in white over a darkened image.

export interface RotateArrowIconProps {
  cx: number;
  cy: number;
  radius: number;
  direction: 'cw' | 'ccw';
}

const rad = (deg: number) => (deg * Math.PI) / 180;

/** Arc and arrow head in screen degrees (y grows downwards). */
export function rotateArrowGeometry({ cx, cy, radius: r, direction }: RotateArrowIconProps) {
  const cw = direction === 'cw';
  const from = cw ? 110 : 70;
  const to = cw ? 390 : -210;
  const at = (deg: number) => ({ x: cx + r * Math.cos(rad(deg)), y: cy + r * Math.sin(rad(deg)) });
  const start = at(from);
  const end = at(to);
  const arc = `M ${start.x} ${start.y} A ${r} ${r} 0 1 ${cw ? 1 : 0} ${end.x} ${end.y}`;
  // The head's strokes run back from the tip, 25° either side of the way the arc was going.
  const motion = cw ? to + 90 : to - 90;
  const len = 0.45 * r;
  const head = [motion + 180 - 25, motion + 180 + 25].map((deg) => ({
    x: end.x + len * Math.cos(rad(deg)),
    y: end.y + len * Math.sin(rad(deg)),
  }));
  return { arc, end, head, strokeWidth: Math.max(1.5, 0.15 * r) };
}

export function RotateArrowIcon(props: RotateArrowIconProps) {
  const { arc, end, head, strokeWidth } = rotateArrowGeometry(props);
  return (
    <g
      fill="none"
      stroke="#ffffff"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      pointerEvents="none"
      data-testid="rotate-arrow"
    >
      <path d={arc} />
      <path d={`M ${head[0].x} ${head[0].y} L ${end.x} ${end.y} L ${head[1].x} ${head[1].y}`} />
    </g>
  );
}
