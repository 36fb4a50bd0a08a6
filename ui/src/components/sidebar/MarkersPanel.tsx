// Print aids: fold and cut lines, hanging points, image line, print direction, staple marks.
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { CalibrationProfile, MarkerConfig } from '../../types/records';
import { Check, Label, muted } from './panelKit';

/** On when the active calibration profile scales length and width differently. */
export function printDirectionDefault(
  profiles: CalibrationProfile[],
  activeId: string | null,
): boolean {
  const p = activeId ? profiles.find((x) => x.id === activeId) : undefined;
  return !!p && Math.abs(p.factorLength - p.factorWidth) > 0.0005;
}

export function MarkersPanel() {
  const { t } = useTranslation();
  const markers = useCanvasStore((s) => s.markerConfig);
  const setMarkerConfig = useCanvasStore((s) => s.setMarkerConfig);
  const profiles = useCanvasStore((s) => s.calibrationProfiles);
  const activeId = useCanvasStore((s) => s.activeCalibrationProfileId);
  const calibrationDefault = printDirectionDefault(profiles, activeId);
  // Until the user touches the box, it follows the calibration default.
  const touched = useRef(false);

  useEffect(() => {
    if (touched.current) return;
    const m = useCanvasStore.getState().markerConfig;
    if ((m.showPrintDirection ?? false) !== calibrationDefault) {
      useCanvasStore.getState().setMarkerConfig({ ...m, showPrintDirection: calibrationDefault });
    }
  }, [calibrationDefault]);

  const change = (patch: Partial<MarkerConfig>) => setMarkerConfig({ ...markers, ...patch });

  return (
    <div data-testid="markers-panel">
      <Check testId="markers-fold" label={t('markers.foldLines')} checked={markers.showFoldLines} onChange={(v) => change({ showFoldLines: v })} />
      <Check testId="markers-cut" label={t('markers.cutLines')} checked={markers.showCutLines} onChange={(v) => change({ showCutLines: v })} />
      <Check
        testId="markers-hanging"
        label={t('markers.hangingPoints')}
        checked={markers.showHangingPoints ?? true}
        onChange={(v) => change({ showHangingPoints: v })}
      />
      <Check
        testId="markers-image-line"
        label={t('common.imageLine')}
        checked={markers.showImageBorder ?? false}
        onChange={(v) => change({ showImageBorder: v })}
      />
      <Check
        testId="markers-print-direction"
        label={t('markers.printDirection')}
        checked={markers.showPrintDirection ?? false}
        onChange={(v) => {
          touched.current = true;
          change({ showPrintDirection: v });
        }}
      />
      <div style={{ ...muted, margin: '0 0 4px 22px' }}>
        {t(calibrationDefault ? 'markers.printDirectionHint' : 'markers.printDirectionDisabledHint')}
      </div>
      <Check
        testId="markers-staples"
        label={t('markers.stapleMarks')}
        checked={markers.showStapleMarks}
        onChange={(v) => change({ showStapleMarks: v })}
      />
      {markers.showStapleMarks && (
        <div data-testid="markers-staple-spacing">
          <Label htmlFor="vrl-staple-spacing">{`${t('markers.stapleSpacing')}: ${markers.stapleSpacingMm} mm`}</Label>
          <input
            id="vrl-staple-spacing"
            type="range"
            min={30}
            max={80}
            step={1}
            value={markers.stapleSpacingMm}
            onChange={(e) => change({ stapleSpacingMm: Number(e.target.value) })}
            style={{ width: '100%', accentColor: '#c49a5c' }}
          />
        </div>
      )}
    </div>
  );
}
