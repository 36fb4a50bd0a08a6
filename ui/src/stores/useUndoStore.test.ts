import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import type { LogoProfile } from '../types/records';
import { useCanvasStore } from './useCanvasStore';
import { useCollageStore } from './useCollageStore';
import { useImageStore } from './useImageStore';
import { useFilmstripStore } from './useFilmstripStore';
import { MAX_UNDO_DEPTH, setUndoClock, useUndoStore } from './useUndoStore';
import { resetSettingsPersistence } from './canvas/coreSlice';

const initialCanvas = useCanvasStore.getState();
const initialCollage = useCollageStore.getState();
const initialImage = useImageStore.getState();
const initialStrip = useFilmstripStore.getState();

let t = 0;
let bridge: FakeBridge;
const undo = () => useUndoStore.getState().undo();
const redo = () => useUndoStore.getState().redo();
const canvas = () => useCanvasStore.getState();
/** An edit `ms` after the previous one. */
const after = (ms: number, edit: () => void) => {
  t += ms;
  edit();
};

const logo = (id: string, name: string): LogoProfile => ({
  id,
  name,
  filePath: `/logos/${id}.png`,
  thumbnailDataUrl: 'data:,',
  position: 'bottomRight',
  sizePercent: 50,
  opacity: 80,
  marginMm: 5,
});

beforeEach(() => {
  t = 10_000;
  setUndoClock(() => t);
  resetSettingsPersistence();
  useCanvasStore.setState(initialCanvas, true);
  useCollageStore.setState(initialCollage, true);
  useImageStore.setState(initialImage, true);
  useFilmstripStore.setState(initialStrip, true);
  useUndoStore.getState().clearHistory();
  bridge = installFakeBridge({ list_logos: () => [], check_quality: () => null as never });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  bridge.uninstall();
  vi.restoreAllMocks();
  setUndoClock(() => Date.now());
});

describe('recording', () => {
  it('keeps the last 50 of 60 separate edits', () => {
    for (let i = 1; i <= 60; i++) after(500, () => canvas().setOverlap(i));
    expect(useUndoStore.getState().undoStack).toHaveLength(MAX_UNDO_DEPTH);
    for (let i = 0; i < 50; i++) undo();
    expect(canvas().config.overlapMm).toBe(10);
    undo();
    expect(canvas().config.overlapMm).toBe(10);
    expect(useUndoStore.getState().canUndo).toBe(false);
    expect(useUndoStore.getState().undoStack.length + useUndoStore.getState().redoStack.length).toBeLessThanOrEqual(50);
  });

  it('merges a burst into the state before its first edit, counting from the last recorded step', () => {
    after(0, () => canvas().setOverlap(4));
    after(100, () => canvas().setOverlap(5));
    expect(useUndoStore.getState().undoStack).toHaveLength(1);
    after(200, () => canvas().setOverlap(6)); // 300 ms after the recorded one: merged
    after(200, () => canvas().setOverlap(7)); // 500 ms after it: a step of its own
    expect(useUndoStore.getState().undoStack).toHaveLength(2);
    undo();
    expect(canvas().config.overlapMm).toBe(6);
    undo();
    expect(canvas().config.overlapMm).toBe(3);
  });
});

describe('undo and redo', () => {
  it('undo, undo, redo: the state after the first undo, both directions open', () => {
    after(500, () => canvas().setFeather(4));
    after(500, () => canvas().setFeather(5));
    undo();
    undo();
    redo();
    expect(canvas().feather).toBe(4);
    expect(useUndoStore.getState()).toMatchObject({ canUndo: true, canRedo: true });
  });

  it('a new edit after an undo drops the redo steps', () => {
    after(500, () => canvas().setFeather(4));
    after(500, () => undo());
    after(500, () => canvas().setFeather(7));
    redo();
    expect(canvas().feather).toBe(7);
  });

  it('a quick edit right after an undo is a step of its own, so redo cannot wipe it', () => {
    after(500, () => canvas().setFeather(4));
    after(100, () => undo());
    after(100, () => canvas().setFeather(9));
    redo();
    expect(canvas().feather).toBe(9);
    undo();
    expect(canvas().feather).toBe(3);
  });

  it('a restore records nothing of its own', () => {
    after(500, () => canvas().setFeather(4));
    after(500, () => undo());
    expect(useUndoStore.getState().undoStack).toHaveLength(0);
    expect(useUndoStore.getState().redoStack).toHaveLength(1);
  });

  it('does nothing with an empty history and asks for no preview', () => {
    const before = canvas();
    undo();
    redo();
    expect(canvas()).toBe(before);
    expect(bridge.calls).toHaveLength(0);
  });

  it('restores the collage fields with every step, also in single-image mode', () => {
    after(500, () => useCollageStore.setState({ backgroundColor: '#112233', gridEnabled: true } as never));
    after(0, () => canvas().setFeather(6));
    after(500, () => useCollageStore.setState({ backgroundColor: '#ffffff', gridEnabled: false } as never));
    undo();
    expect(useCollageStore.getState()).toMatchObject({ backgroundColor: '#112233', gridEnabled: true });
    expect(canvas().feather).toBe(3);
  });

  it('a step cannot be changed by later edits of the store', () => {
    after(500, () => canvas().setMarkerConfig({ ...canvas().markerConfig, lineWidth: 0.3 }));
    canvas().markerConfig.lineColor[0] = 1;
    undo();
    expect(canvas().markerConfig.lineColor).toEqual([91, 156, 245]);
  });
});

describe('what a restore refers to', () => {
  it('clamps a restored crop to the image shown now', () => {
    useImageStore.setState({ info: { width: 6000, height: 4000 } as never });
    useCanvasStore.setState({ crop: { x: 0, y: 0, width: 6000, height: 4000 } });
    after(500, () => canvas().setCrop({ x: 100, y: 100, width: 600, height: 400 }));
    useImageStore.setState({ info: { width: 3000, height: 2000 } as never });
    undo();
    expect(canvas().crop).toEqual({ x: 0, y: 0, width: 3000, height: 2000 });
  });

  it('detaches frames and background from strip images removed since', () => {
    useFilmstripStore.setState({ images: [{ id: 'img-1' }, { id: 'img-2' }] as never });
    const frame = (id: string, imageId: string) => ({ id, imageId, x: 0, y: 0, widthMm: 10, heightMm: 10, cropRect: { x: 1, y: 1, width: 5, height: 5 }, rotation: 0, zIndex: 1, border: null, shadow: null, opacity: 1 });
    useCollageStore.setState({ items: [frame('a', 'img-1'), frame('b', 'img-2')], backgroundImageId: 'img-2' } as never);
    after(500, () => canvas().setFeather(8));
    useFilmstripStore.setState({ images: [{ id: 'img-1' }] as never });
    undo();
    const c = useCollageStore.getState();
    expect(c.items.map((f) => [f.id, f.imageId, f.cropRect?.width ?? null])).toEqual([
      ['a', 'img-1', 5],
      ['b', null, null],
    ]);
    expect(c.backgroundImageId).toBeNull();
  });

  it('takes a logo as the library holds it now, or none when it was deleted', async () => {
    useCanvasStore.setState({ selectedLogoProfile: logo('a', 'Old name') });
    after(500, () => canvas().setSelectedLogoProfile(null));
    bridge.on('list_logos', () => [logo('a', 'New name')]);
    undo();
    await vi.waitFor(() => expect(canvas().selectedLogoProfile?.name).toBe('New name'));

    after(500, () => canvas().setSelectedLogoProfile(null));
    useCanvasStore.setState({ selectedLogoProfile: null });
    after(500, () => canvas().setSelectedLogoProfile(logo('b', 'B')));
    after(500, () => canvas().setSelectedLogoProfile(null));
    bridge.on('list_logos', () => []);
    undo();
    expect(canvas().selectedLogoProfile?.id).toBe('b');
    await vi.waitFor(() => expect(canvas().selectedLogoProfile).toBeNull());
  });
});
