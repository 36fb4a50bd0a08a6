// Small building blocks shared by the image and print panels of the sidebar.
import type { CSSProperties, ReactNode } from 'react';

export const muted: CSSProperties = { color: 'var(--vrl-text-muted)', fontSize: '0.85rem' };

export function Row({ label, children }: { label: ReactNode; children: ReactNode }) {
  return (
    <div className="vrl-panel-row" style={{ display: 'flex', justifyContent: 'space-between', gap: 8, padding: '2px 0' }}>
      <span style={muted}>{label}</span>
      <span style={{ textAlign: 'right' }}>{children}</span>
    </div>
  );
}

export function Check({
  label,
  checked,
  onChange,
  testId,
}: {
  label: ReactNode;
  checked: boolean;
  onChange: (on: boolean) => void;
  testId?: string;
}) {
  return (
    <label style={{ display: 'flex', alignItems: 'center', gap: 6, padding: '3px 0', cursor: 'pointer' }}>
      <input type="checkbox" checked={checked} data-testid={testId} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function Segmented<T extends string>({
  options,
  value,
  onChange,
  testId,
}: {
  options: { value: T; label: ReactNode }[];
  value: T;
  onChange: (v: T) => void;
  testId?: string;
}) {
  return (
    <div role="group" data-testid={testId} style={{ display: 'flex', gap: 2, flexWrap: 'wrap' }}>
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          aria-pressed={o.value === value}
          data-value={o.value}
          onClick={() => onChange(o.value)}
          style={{
            flex: 1,
            padding: '4px 6px',
            border: '1px solid var(--vrl-border)',
            borderRadius: 4,
            background: o.value === value ? 'var(--vrl-bg-surface)' : 'transparent',
            color: o.value === value ? 'var(--vrl-text-primary)' : 'var(--vrl-text-muted)',
            boxShadow: o.value === value ? '0 1px 2px rgba(0,0,0,0.25)' : 'none',
            cursor: 'pointer',
            fontSize: '0.85rem',
          }}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

export function Label({ children, htmlFor }: { children: ReactNode; htmlFor?: string }) {
  return (
    <label htmlFor={htmlFor} style={{ display: 'block', ...muted, margin: '6px 0 3px' }}>
      {children}
    </label>
  );
}
