import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { BUILTIN_TEMPLATES } from '../logic/collageTemplates';
import type { CanvasPrepareResult, CollageTemplate } from '../types/records';
import { useCanvasStore } from './useCanvasStore';
import { useCollageStore } from './useCollageStore';
import { useFilmstripStore } from './useFilmstripStore';
import { setUndoClock, useUndoStore } from './useUndoStore';

const initial = useCollageStore.getState();
const byId = (id: string) => BUILTIN_TEMPLATES.find((t) => t.id === id)!;
const st = () => useCollageStore.getState();
const reply = (url: string): CanvasPrepareResult => ({
  previewDataUrl: url, outputWidthPx: 1, outputHeightPx: 1, frameDepthPx: 0, backMarginPx: 0,
});
let clock = 0;
let bridge: FakeBridge;

beforeEach(() => {
  useCollageStore.setState(initial, true);
  useUndoStore.getState().clearHistory();
  clock = 10_000;
  setUndoClock(() => clock);
  useCanvasStore.setState({ config: { ...useCanvasStore.getState().config, widthMm: 600, heightMm: 400 } });
  bridge = installFakeBridge({ save_settings: () => null } as never);
  // Neighbours of the canvas store that this file does not exercise.
  const c = useCanvasStore.getState() as unknown as Record<string, unknown>;
  for (const k of ['refreshQuality', 'schedulePreviewRefresh', 'refreshPrintPreview'])
    if (typeof c[k] !== 'function') useCanvasStore.setState({ [k]: () => {} } as never);
});
afterEach(() => bridge.uninstall());

describe('frames', () => {
  it('applies a template into the padded face, keeping images and clearing selection and preview', () => {
    st().addItem({ imageId: 'img-a' });
    useCollageStore.setState({ activeItemId: st().items[0].id, collagePreviewUrl: 'data:old' });
    clock += 1000;
    st().applyTemplate(byId('h-2'));
    const [a, b] = st().items;
    expect(a).toMatchObject({ x: 6, y: 6, imageId: 'img-a', zIndex: 0 });
    expect(b.x).toBeCloseTo(305.88, 9);
    expect(b).toMatchObject({ imageId: null, zIndex: 1 });
    expect(st()).toMatchObject({ activeItemId: null, collagePreviewUrl: null });
    expect(st().selectedItemIds.size).toBe(0);
    expect(useUndoStore.getState().undoStack.at(-1)?.label).toBe('applyTemplate');
  });

  it('acts on the targets: the selection, else the active frame, else nothing', () => {
    st().applyTemplate(byId('h-3'));
    const [a, b, c] = st().items;
    st().moveSelectedItems(1, 1);
    expect(st().items.map((f) => f.x)).toEqual([a.x, b.x, c.x]);
    st().setActiveItem(a.id);
    st().moveSelectedItems(1, 2);
    expect(st().items[0]).toMatchObject({ x: a.x + 1, y: a.y + 2 });
    st().setSelection([b.id, c.id], a.id);
    st().duplicateSelectedItems();
    const copies = st().items.slice(3);
    expect(copies.map((f) => [f.x, f.y, f.zIndex])).toEqual([[b.x + 10, b.y + 10, 3], [c.x + 10, c.y + 10, 4]]);
    expect([...st().selectedItemIds]).toEqual(copies.map((f) => f.id));
    expect(st().activeItemId).toBe(copies[0].id);
    st().removeSelectedItems();
    expect(st().items).toHaveLength(3);
    expect(st().activeItemId).toBeNull();
  });

  it('clamps its settings and saves the grid ones', () => {
    const save = vi.fn();
    useCanvasStore.setState({ saveSettingsToDisk: save } as never);
    st().setGridSize(0.5);
    st().setCanvasPadding(-3);
    st().setBackgroundScale(5);
    st().setBackgroundPos(-1, 2);
    expect(st()).toMatchObject({ gridSizeMm: 1, canvasPaddingMm: 0, backgroundScale: 3, backgroundPosX: 0, backgroundPosY: 1 });
    expect(save).toHaveBeenCalledTimes(2);
  });

  it('undoes a canvas size change with frames back exactly, and redo still works', () => {
    st().applyTemplate(byId('grid-2x2'));
    const laidOut = structuredClone(st().items);
    clock += 1000;
    // What the editor does: the size changes, then the frames follow the face.
    useCanvasStore.getState().setSize(300, 400);
    st().followFace(300, 400);
    expect(st().items[1].x).toBeCloseTo(laidOut[1].x / 2, 9);
    clock += 1000;
    useUndoStore.getState().undo();
    const face = useCanvasStore.getState().config;
    st().followFace(face.widthMm, face.heightMm);
    expect(face.widthMm).toBe(600);
    expect(st().items).toEqual(laidOut);
    expect(useUndoStore.getState().canRedo).toBe(true);
    useUndoStore.getState().redo();
    st().followFace(300, 400);
    expect(st().items[1].widthMm).toBeCloseTo(laidOut[1].widthMm / 2, 9);
  });
});

describe('templates', () => {
  it('lists built-ins first, then the stored ones; built-ins alone on failure', async () => {
    const user: CollageTemplate = { id: 'user-1', name: 'Mine', isBuiltIn: false, items: [], defaultGapMm: 5 };
    bridge.on('list_collage_templates', () => [user]);
    await st().loadTemplates();
    expect(st().templates.map((t) => t.id)).toEqual([...BUILTIN_TEMPLATES.map((t) => t.id), 'user-1']);
    bridge.on('list_collage_templates', () => Promise.reject('Failed to parse templates file: x'));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await st().loadTemplates();
    expect(st().templates).toHaveLength(9);
  });

  it('saves in place or appends, deletes only after the command succeeded', async () => {
    bridge.on('save_collage_template', () => null);
    bridge.on('delete_collage_template', () => null);
    const t: CollageTemplate = { id: 'user-5', name: 'A', isBuiltIn: false, items: [], defaultGapMm: 5 };
    await st().saveTemplate(t);
    await st().saveTemplate({ ...t, name: 'B' });
    expect(st().templates.filter((x) => x.id === 'user-5').map((x) => x.name)).toEqual(['B']);
    expect(bridge.argsOf('save_collage_template')[1]).toEqual({ template: { ...t, name: 'B' } });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.on('delete_collage_template', () => Promise.reject('Failed to write templates file: x'));
    await st().deleteTemplate('user-5');
    expect(st().templates.some((x) => x.id === 'user-5')).toBe(true);
  });

  it('round-trips a layout through a user template exactly, with padding', () => {
    useCollageStore.setState({ canvasPaddingMm: 12 });
    st().addItem({ x: 33.3, y: 21, widthMm: 250, heightMm: 180, rotation: 15 });
    st().addItem({ x: 320, y: 200.5, widthMm: 111, heightMm: 77, opacity: 0.6 });
    const before = structuredClone(st().items);
    const t = st().templateFromLayout('Vorlagen 1');
    expect(t).toMatchObject({ name: 'Vorlagen 1', isBuiltIn: false, defaultGapMm: 5 });
    expect(t.id).toMatch(/^user-\d+$/);
    st().applyTemplate(t);
    st().items.forEach((f, i) => {
      for (const k of ['x', 'y', 'widthMm', 'heightMm', 'rotation', 'opacity'] as const) expect(f[k]).toBeCloseTo(before[i][k], 9);
    });
    const updated = st().templateFromLayout('ignored', t);
    expect(updated).toMatchObject({ id: t.id, name: 'Vorlagen 1' });
  });
});

describe('preview', () => {
  beforeEach(() => {
    useFilmstripStore.setState({
      images: [{ id: 'img-a', path: '/p/a.jpg', fileName: 'a.jpg', thumbnailUrl: null, sourcePreviewUrl: 'data:a', info: null }],
    } as never);
  });

  it('sends every frame with its image path and source preview, null for a lost image', async () => {
    bridge.on('prepare_collage_preview', () => reply('data:new'));
    st().addItem({ imageId: 'img-a' });
    st().addItem({ imageId: 'gone' });
    useCollageStore.setState({ backgroundImageId: 'img-a', backgroundScale: 2 });
    await st().refreshPreview();
    const args = bridge.argsOf('prepare_collage_preview')[0];
    expect(args.collageConfig.items.map((i) => [i.imagePath, i.sourcePreview])).toEqual([['/p/a.jpg', 'data:a'], [null, null]]);
    expect(args.collageConfig).toMatchObject({ backgroundImagePath: '/p/a.jpg', backgroundScale: 2, backgroundPosX: 0.5 });
    expect(st()).toMatchObject({ collagePreviewUrl: 'data:new', isPreviewLoading: false });
  });

  it('applies only the newest reply; a template change outdates a running request', async () => {
    const first = deferred<CanvasPrepareResult>();
    const second = deferred<CanvasPrepareResult>();
    const queue = [first, second];
    bridge.on('prepare_collage_preview', () => queue.shift()!.promise);
    const p1 = st().refreshPreview();
    const p2 = st().refreshPreview();
    second.resolve(reply('data:2'));
    await p2;
    first.resolve(reply('data:1'));
    await p1;
    expect(st().collagePreviewUrl).toBe('data:2');

    const third = deferred<CanvasPrepareResult>();
    bridge.on('prepare_collage_preview', () => third.promise);
    const p3 = st().refreshPreview();
    expect(st().isPreviewLoading).toBe(true);
    st().applyTemplate(byId('v-2'));
    third.resolve(reply('data:old-layout'));
    await p3;
    expect(st()).toMatchObject({ collagePreviewUrl: null, isPreviewLoading: false });
  });

  it('keeps the last preview when rendering fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    useCollageStore.setState({ collagePreviewUrl: 'data:kept' });
    bridge.on('prepare_collage_preview', () => Promise.reject('JPEG encode failed: x'));
    await st().refreshPreview();
    expect(st()).toMatchObject({ collagePreviewUrl: 'data:kept', isPreviewLoading: false });
  });
});
