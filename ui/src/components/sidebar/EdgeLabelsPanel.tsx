// The label printed along an edge of the wrap: which items, custom text, position and alignment.
import { useTranslation } from 'react-i18next';
import { useCanvasStore } from '../../stores/useCanvasStore';
import type { EdgeLabelAlignment, EdgeLabelConfig, EdgeLabelField, EdgeLabelPosition } from '../../types/records';
import { Check, Label, Segmented, muted } from './panelKit';

const ITEMS: { field: EdgeLabelField; key: string }[] = [
  { field: 'fileName', key: 'edgeLabels.fileName' },
  { field: 'date', key: 'edgeLabels.date' },
  { field: 'format', key: 'edgeLabels.format' },
  { field: 'dpiInfo', key: 'edgeLabels.dpiInfo' },
  { field: 'photographer', key: 'edgeLabels.photographer' },
  { field: 'customText', key: 'edgeLabels.customText' },
];

/** The items shown ticked: none while the label is off, whatever `fields` holds then. */
export function tickedFields(config: EdgeLabelConfig): EdgeLabelField[] {
  return config.enabled ? config.fields : [];
}

/**
 * Ticking appends (the label follows the order of ticking), unticking removes; the label is on
 * exactly while something is ticked. Ticking while the label is off starts from that one item.
 */
export function toggleLabelField(config: EdgeLabelConfig, field: EdgeLabelField, on: boolean): EdgeLabelConfig {
  const current = tickedFields(config);
  const fields = on
    ? current.includes(field)
      ? current
      : [...current, field]
    : current.filter((f) => f !== field);
  return { ...config, fields, enabled: fields.length > 0 };
}

export function EdgeLabelsPanel() {
  const { t } = useTranslation();
  const label = useCanvasStore((s) => s.edgeLabelConfig);
  const setEdgeLabelConfig = useCanvasStore((s) => s.setEdgeLabelConfig);
  const multiPanel = useCanvasStore((s) => s.multiPanelEnabled);
  const items = multiPanel || window.__vrlAppMode === 'multipanel'
    ? [...ITEMS, { field: 'panelDiagram' as const, key: 'common.panelDiagram' }]
    : ITEMS;
  const ticked = tickedFields(label);
  const change = (patch: Partial<EdgeLabelConfig>) => setEdgeLabelConfig({ ...label, ...patch });
  const sideways = label.position === 'left' || label.position === 'right';

  return (
    <div data-testid="edge-labels-panel">
      <Label>{t('edgeLabels.fields')}</Label>
      {items.map((it) => (
        <Check
          key={it.field}
          testId={`edge-label-${it.field}`}
          label={t(it.key)}
          checked={ticked.includes(it.field)}
          onChange={(on) => setEdgeLabelConfig(toggleLabelField(label, it.field, on))}
        />
      ))}
      {ticked.length === 0 && <div style={muted}>{t('edgeLabels.off')}</div>}
      {ticked.length > 0 && (
        <>
          {ticked.includes('customText') && (
            <>
              <Label htmlFor="vrl-edge-custom">{t('edgeLabels.customText')}</Label>
              <input
                id="vrl-edge-custom"
                data-testid="edge-label-custom-text"
                value={label.customText}
                placeholder={t('edgeLabels.customTextPlaceholder')}
                onChange={(e) => change({ customText: e.target.value })}
                style={{ width: '100%', boxSizing: 'border-box' }}
              />
            </>
          )}
          {ticked.includes('photographer') && (
            <>
              <Label htmlFor="vrl-edge-photographer">{t('edgeLabels.photographer')}</Label>
              <input
                id="vrl-edge-photographer"
                data-testid="edge-label-photographer"
                value={label.photographerName}
                placeholder={t('edgeLabels.photographerPlaceholder')}
                onChange={(e) => change({ photographerName: e.target.value })}
                style={{ width: '100%', boxSizing: 'border-box' }}
              />
            </>
          )}
          <Label>{t('edgeLabels.position')}</Label>
          <Segmented<EdgeLabelPosition>
            testId="edge-label-position"
            value={label.position}
            onChange={(position) => change({ position })}
            options={[
              { value: 'bottom', label: t('edgeLabels.bottom') },
              { value: 'top', label: t('edgeLabels.top') },
              { value: 'left', label: t('edgeLabels.left') },
              { value: 'right', label: t('edgeLabels.right') },
            ]}
          />
          <Label>{t('edgeLabels.alignment')}</Label>
          <Segmented<EdgeLabelAlignment>
            testId="edge-label-alignment"
            value={label.alignment}
            onChange={(alignment) => change({ alignment })}
            options={[
              { value: 'left', label: t(sideways ? 'edgeLabels.top' : 'edgeLabels.left') },
              { value: 'center', label: t('edgeLabels.center') },
              { value: 'right', label: t(sideways ? 'edgeLabels.bottom' : 'edgeLabels.right') },
            ]}
          />
          <div style={{ ...muted, marginTop: 6 }}>{t('common.fontColorNote')}</div>
        </>
      )}
    </div>
  );
}
