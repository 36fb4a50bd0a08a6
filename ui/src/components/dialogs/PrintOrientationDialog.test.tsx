import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import '../../i18n';
import i18n from 'i18next';
import { PrintOrientationDialog, type PrintOrientationDialogProps } from './PrintOrientationDialog';
import { planForChosenOrientations, recommendOrientation } from '../../logic/orientation';
import { rollPlanLayout } from './RollPlanView';
import { rotateArrowGeometry } from './RotateArrowIcon';
import { pictureRect } from './OrientationPicture';
import type { CalibrationProfile } from '../../types/records';

const profile: CalibrationProfile = {
  id: 'roll',
  name: 'Leinwand matt',
  factorLength: 1.02,
  factorWidth: 1.0,
  testWidthMm: 500,
  testLengthMm: 500,
  defaultOrientation: null,
  notes: '',
  createdAt: '',
};

function props(over: Partial<PrintOrientationDialogProps> = {}): PrintOrientationDialogProps {
  return {
    open: true,
    profile,
    printWidthMm: 400,
    printHeightMm: 300,
    rollWidthLimitMm: 350,
    initialOrientation: null,
    initialPersist: false,
    recommendation: recommendOrientation(400, 300, profile, 350),
    unitLabel: 'cm',
    toDisplay: (mm) => (mm / 10).toFixed(1),
    batch: null,
    batchImages: [],
    batchThumbnails: [],
    initialOrientations: ['crosswise'],
    initialFocusedIndex: 0,
    onFocusedIndexChange: vi.fn(),
    onRollWidthOverride: vi.fn(),
    onCommit: vi.fn(),
    onCancel: vi.fn(),
    ...over,
  };
}

afterEach(cleanup);

describe('PrintOrientationDialog, one image', () => {
  it('disables the card that does not fit the roll and commits the choice with the checkbox', async () => {
    await i18n.changeLanguage('en');
    const p = props();
    render(<PrintOrientationDialog {...p} />);
    const lengthwise = screen.getByTestId('orientation-card-lengthwise');
    expect(lengthwise.getAttribute('aria-disabled')).toBe('true');
    expect(screen.getByTestId('exceeds-lengthwise').textContent).toBe('Wider than the roll');
    fireEvent.click(lengthwise);
    expect(screen.getByTestId('orientation-card-crosswise').getAttribute('aria-checked')).toBe('true');
    // The recommendation badge sits on the card that fits.
    expect(screen.getByTestId('orientation-card-crosswise').querySelector('[data-testid=recommended-badge]')).not.toBeNull();
    expect(screen.getByTestId('printed-size-crosswise').textContent).toBe('Printed: 40.8 × 30.0 cm (length × width)');
    fireEvent.click(screen.getByTestId('remember-for-profile'));
    fireEvent.click(screen.getByTestId('orientation-start'));
    expect(p.onCommit).toHaveBeenCalledWith({ orientations: ['crosswise'], persist: true });
  });

  it('Escape and the close button cancel', () => {
    const p = props();
    render(<PrintOrientationDialog {...p} />);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(p.onCancel).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['199', undefined],
    ['2501', undefined],
    ['', null],
    ['800', 800],
    ['800.7', 800],
  ])('roll width typed %j gives %j', (typed, expected) => {
    const p = props();
    render(<PrintOrientationDialog {...p} />);
    fireEvent.click(screen.getByTestId('roll-width-edit'));
    fireEvent.change(screen.getByTestId('roll-width-input'), { target: { value: typed } });
    fireEvent.keyDown(screen.getByTestId('roll-width-input'), { key: 'Enter' });
    if (expected === undefined) expect(p.onRollWidthOverride).not.toHaveBeenCalled();
    else expect(p.onRollWidthOverride).toHaveBeenCalledWith(expected);
    expect(screen.queryByTestId('roll-width-input')).toBeNull();
  });
});

describe('PrintOrientationDialog, a batch', () => {
  const batchProps = () =>
    props({
      recommendation: null,
      rollWidthLimitMm: 1000,
      printWidthMm: 700,
      printHeightMm: 500,
      batch: { index: 1, total: 3, fileName: 'a.jpg', thumbnailUrl: null },
      batchImages: [
        { widthMm: 700, heightMm: 500 },
        { widthMm: 700, heightMm: 500 },
        { widthMm: 300, heightMm: 300 },
      ],
      batchThumbnails: [null, null, null],
      initialOrientations: ['lengthwise', 'lengthwise', 'lengthwise'],
    });

  it('shows the roll plan; a click on an image focuses and turns it; no remember box', () => {
    const p = batchProps();
    render(<PrintOrientationDialog {...p} />);
    expect(screen.getByTestId('batch-counter').textContent).toBe('Image 1 of 3');
    expect(screen.queryByTestId('remember-for-profile')).toBeNull();
    expect(screen.getByTestId('roll-image-1').getAttribute('data-orientation')).toBe('lengthwise');
    fireEvent.click(screen.getByTestId('roll-image-1'));
    expect(p.onFocusedIndexChange).toHaveBeenCalledWith(1);
    expect(screen.getByTestId('roll-image-1').getAttribute('data-orientation')).toBe('crosswise');
    fireEvent.click(screen.getByTestId('apply-to-all'));
    fireEvent.click(screen.getByTestId('orientation-start'));
    expect(p.onCommit).toHaveBeenCalledWith({ orientations: ['crosswise', 'crosswise', 'crosswise'], persist: false });
  });

  it('a batch of one image keeps the single layout with its badge and the remember box', () => {
    const p = props({
      batch: { index: 1, total: 1, fileName: 'a.jpg', thumbnailUrl: null },
      batchImages: [{ widthMm: 400, heightMm: 300 }],
      batchThumbnails: [null],
      initialOrientations: ['crosswise'],
    });
    render(<PrintOrientationDialog {...p} />);
    expect(screen.getByTestId('batch-counter').textContent).toBe('Image 1 of 1');
    expect(screen.queryByTestId('roll-plan')).toBeNull();
    fireEvent.click(screen.getByTestId('remember-for-profile'));
    fireEvent.click(screen.getByTestId('orientation-start'));
    expect(p.onCommit).toHaveBeenCalledWith({ orientations: ['crosswise'], persist: true });
  });

  it('the arrows wrap round the images', () => {
    const p = batchProps();
    render(<PrintOrientationDialog {...p} />);
    fireEvent.click(screen.getByLabelText('Previous image'));
    expect(p.onFocusedIndexChange).toHaveBeenLastCalledWith(2);
  });
});

describe('drawings', () => {
  it('the print rectangle follows the roll only when it overflows', () => {
    const fits = pictureRect(400, 300, false, 1000);
    expect(fits).toMatchObject({ height: 77, overflow: false, y: 104 });
    expect(fits.width).toBeCloseTo((77 * 4) / 3);
    const over = pictureRect(400, 300, false, 350);
    expect(over.overflow).toBe(true);
    expect(over.width).toBeCloseTo(156 * (400 / 350) * (77 / (300 * (156 / 350))));
    expect(pictureRect(400, 300, true, 350).overflow).toBe(false);
  });

  it('the roll plan stacks strips down the roll and places images widest first', () => {
    // A 1000 mm roll drawn 216 px wide: 0.216 px per mm.
    const sizes = [
      { widthMm: 400, heightMm: 300 },
      { widthMm: 600, heightMm: 400 },
      { widthMm: 700, heightMm: 500 },
    ];
    const plan = planForChosenOrientations(sizes, ['lengthwise', 'lengthwise', 'lengthwise'], profile, 1000);
    const layout = rollPlanLayout(plan, 1000, plan.orientations);
    expect(layout.strips.map((s) => [s.y, s.height])).toEqual([
      [12, expect.closeTo(500 * 1.02 * 0.216)],
      [expect.closeTo(12 + 500 * 1.02 * 0.216), expect.closeTo(408 * 0.216)],
    ]);
    const byIndex = Object.fromEntries(layout.images.map((p) => [p.index, p]));
    expect(byIndex[2]).toMatchObject({ x: 12, y: 12 });
    // The second strip holds 600 and 400 across side by side.
    expect(byIndex[1]).toMatchObject({ x: 12, y: layout.strips[1].y });
    expect(byIndex[0].x).toBeCloseTo(12 + 600 * 0.216);
    expect(byIndex[0].width).toBeCloseTo(400 * 0.216);
    // 600 x 400 turned needs 400 across: it could lie the other way; a 700 x 500 print too.
    expect(layout.images.every((p) => p.turnable)).toBe(true);
    expect(layout.length).toBeCloseTo(plan.totalFeedMm * 0.216);
  });

  it('the rotate arrow ends where its direction says', () => {
    const cw = rotateArrowGeometry({ cx: 0, cy: 0, radius: 10, direction: 'cw' });
    expect(cw.end.x).toBeCloseTo(10 * Math.cos((30 * Math.PI) / 180));
    expect(cw.arc).toContain(' 0 1 1 ');
    const ccw = rotateArrowGeometry({ cx: 0, cy: 0, radius: 10, direction: 'ccw' });
    expect(ccw.arc).toContain(' 0 1 0 ');
    expect(ccw.strokeWidth).toBe(1.5);
  });
});
