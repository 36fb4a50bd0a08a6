// A small context menu at a screen position: closes on any press outside it and after an entry.
import { useEffect, useRef, type ReactNode } from 'react';

export function MenuFrame(props: {
  x: number;
  y: number;
  minWidth: number;
  onClose: () => void;
  testId?: string;
  children: (close: (then?: () => void) => void) => ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const { onClose } = props;
  useEffect(() => {
    const outside = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) onClose();
    };
    window.addEventListener('mousedown', outside, true);
    return () => window.removeEventListener('mousedown', outside, true);
  }, [onClose]);
  const close = (then?: () => void) => {
    onClose();
    then?.();
  };
  return (
    <div
      ref={ref}
      role="menu"
      className="vrl-collage-menu"
      data-testid={props.testId}
      style={{ left: Math.max(0, props.x), top: Math.max(0, props.y), minWidth: props.minWidth }}
      onContextMenu={(e) => e.preventDefault()}
      onMouseDown={(e) => e.stopPropagation()}
    >
      {props.children(close)}
    </div>
  );
}
