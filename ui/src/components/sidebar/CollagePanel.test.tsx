import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import '../../i18n';
import { useCollageStore } from '../../stores/useCollageStore';
import { useUndoStore } from '../../stores/useUndoStore';
import { CollagePanel, panelTargets } from './CollagePanel';

const initial = useCollageStore.getState();
const st = () => useCollageStore.getState();
const frame = (id: string) => st().items.find((f) => f.id === id)!;

beforeEach(() => {
  useCollageStore.setState(initial, true);
  useUndoStore.getState().clearHistory();
  // Preview requests fail quietly without a shell; the panel's edits are what is checked here.
  useCollageStore.setState({ refreshPreview: async () => {} });
});
afterEach(cleanup);

function threeFrames() {
  const ids = [st().addItem({ x: 10 }), st().addItem({ x: 200 }), st().addItem({ x: 400 })];
  return ids;
}
const field = (label: RegExp) => screen.getByLabelText(label) as HTMLInputElement;

describe('collage panel', () => {
  it('targets the selection plus the shown frame, even when the shown frame is not selected', () => {
    const [a, b, c] = threeFrames();
    const items = st().items;
    expect(panelTargets(items, a, new Set([b, c]))).toMatchObject({ shown: { id: a }, targets: [a, b, c] });
    expect(panelTargets(items, null, new Set([c, b])).shown?.id).toBe(b);
    expect(panelTargets(items, null, new Set()).shown).toBeNull();

    st().setSelection([b, c], a);
    render(<CollagePanel />);
    fireEvent.change(screen.getByTestId('collage-opacity'), { target: { value: '40' } });
    expect([a, b, c].map((id) => frame(id).opacity)).toEqual([0.4, 0.4, 0.4]);
    expect(screen.getAllByTestId('collage-section-title').at(-1)?.textContent).toMatch(/ 1 \(\+1\)$/);
  });

  it('keeps typed numbers while focused and takes them on blur, size only for the shown frame', () => {
    const [a, b] = threeFrames();
    st().setSelection([a, b], a);
    render(<CollagePanel />);
    const width = field(/^(Breite|Width)$/);
    fireEvent.focus(width);
    for (const text of ['1', '15', '150']) fireEvent.change(width, { target: { value: text } });
    expect(width.value).toBe('150');
    expect(frame(a).widthMm).toBe(100);
    fireEvent.blur(width);
    expect(frame(a).widthMm).toBe(150);
    expect(frame(b).widthMm).toBe(100);

    const x = field(/^X$/);
    fireEvent.focus(x);
    fireEvent.change(x, { target: { value: '-20' } });
    fireEvent.keyDown(x, { key: 'Enter' });
    expect(frame(a).x).toBe(0);
    const rot = field(/^(Drehung|Rotation)$/);
    fireEvent.focus(rot);
    fireEvent.change(rot, { target: { value: '400' } });
    fireEvent.blur(rot);
    expect(frame(a).rotation).toBe(40);
  });

  it('copies border and shadow of the shown frame onto every target, in points and millimetres', () => {
    const [a, b] = threeFrames();
    st().setSelection([a, b], a);
    render(<CollagePanel />);
    fireEvent.click(screen.getByLabelText(/^(Rahmen|Border)$/));
    expect(frame(b).border).toEqual({ widthMm: 0.353, color: '#000000' });
    const pt = field(/^(Rahmenbreite|Border width)$/);
    expect(pt.value).toBe('1');
    fireEvent.focus(pt);
    fireEvent.change(pt, { target: { value: '0.7' } });
    fireEvent.blur(pt);
    expect(frame(b).border?.widthMm).toBeCloseTo(0.7 * 0.353, 12);
    fireEvent.click(screen.getByLabelText(/^(Schatten|Shadow)$/));
    const blur = field(/^(Weichz\.|Blur)$/);
    fireEvent.focus(blur);
    fireEvent.change(blur, { target: { value: '9' } });
    fireEvent.blur(blur);
    expect([a, b].map((id) => frame(id).shadow)).toEqual([0, 1].map(() => ({ color: '#000000', blur: 9, offsetX: 2, offsetY: 2 })));
  });

  it('takes a typed colour once it is six hex digits and shows the stored one again on leaving', () => {
    render(<CollagePanel />);
    const hex = screen.getByTestId('collage-bg-hex') as HTMLInputElement;
    fireEvent.focus(hex);
    fireEvent.change(hex, { target: { value: '#12' } });
    expect(st().backgroundColor).toBe('#ffffff');
    fireEvent.blur(hex);
    expect(hex.value).toBe('#ffffff');
    fireEvent.focus(hex);
    fireEvent.change(hex, { target: { value: 'AABBCC' } });
    expect(st().backgroundColor).toBe('#aabbcc');
    fireEvent.blur(hex);
    expect(hex.value).toBe('#aabbcc');
  });

  it('adds a 100 mm frame at (10, 10), neither selected nor active', () => {
    render(<CollagePanel />);
    fireEvent.click(screen.getByText(/^\+ (Rahmen hinzufügen|Add frame)$/));
    expect(st().items).toMatchObject([{ x: 10, y: 10, widthMm: 100, heightMm: 100, zIndex: 0 }]);
    expect(st().activeItemId).toBeNull();
    expect(st().selectedItemIds.size).toBe(0);
  });
});
