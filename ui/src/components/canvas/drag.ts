// A mouse drag followed on the window, so it goes on when the pointer leaves the element.

export interface DragHandlers {
  move: (dx: number, dy: number, e: MouseEvent) => void;
  end: (dx: number, dy: number, e: MouseEvent) => void;
}

/** Starts following the mouse from a press; returns the function that stops without ending. */
export function followDrag(down: { clientX: number; clientY: number }, h: DragHandlers): () => void {
  const x0 = down.clientX;
  const y0 = down.clientY;
  const onMove = (e: MouseEvent) => {
    e.preventDefault();
    h.move(e.clientX - x0, e.clientY - y0, e);
  };
  const stop = () => {
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', onUp);
  };
  const onUp = (e: MouseEvent) => {
    stop();
    h.end(e.clientX - x0, e.clientY - y0, e);
  };
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', onUp);
  return stop;
}
