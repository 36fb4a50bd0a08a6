import { afterEach, describe, expect, it } from 'vitest';
import { useCanvasStore } from '../../stores/useCanvasStore';
import { useCollageStore } from '../../stores/useCollageStore';
import type { CollageTemplate } from '../../types/records';
import { switchMode } from './useModeSwitch';

const collage = useCollageStore.getState();
const canvas = useCanvasStore.getState();
afterEach(() => {
  useCollageStore.setState(collage, true);
  useCanvasStore.setState(canvas, true);
});

const template = (id: string) => ({ id }) as CollageTemplate;

describe('entering the collage', () => {
  it.each([
    ['an empty collage takes "grid-2x2"', [], ['a', 'grid-2x2'], ['grid-2x2']],
    ['without "grid-2x2" the first template', [], ['a', 'b'], ['a']],
    ['with no templates nothing', [], [], []],
    ['a collage with frames is left alone', [{}], ['grid-2x2'], []],
  ])('%s', (_what, items, templates, applied) => {
    const got: string[] = [];
    useCollageStore.setState({
      items: items as never,
      templates: templates.map(template),
      applyTemplate: (t: CollageTemplate) => void got.push(t.id),
    });
    useCanvasStore.setState({ setMultiPanelEnabled: () => {} });
    switchMode('single', 'collage');
    expect(got).toEqual(applied);
  });

  it('turns multi-panel work on exactly for the multi-panel mode, also when switching to the same mode', () => {
    const calls: boolean[] = [];
    useCanvasStore.setState({ setMultiPanelEnabled: (on: boolean) => void calls.push(on) });
    useCollageStore.setState({ items: [{}] as never });
    switchMode('single', 'multipanel');
    switchMode('multipanel', 'multipanel');
    switchMode('multipanel', 'collage');
    switchMode('collage', 'single');
    expect(calls).toEqual([true, true, false, false]);
  });
});
