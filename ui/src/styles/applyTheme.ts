// The theme and the font size on the document element; the colours are the style sheet's.

export type Theme = 'dark' | 'light' | 'system';
export type FontSize = 'small' | 'medium' | 'large';

export function applyTheme(theme: string): void {
  let shown = theme;
  if (shown === 'system') {
    const dark = typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
    shown = dark ? 'dark' : 'light';
  }
  if (shown === 'light') document.documentElement.setAttribute('data-theme', 'light');
  else document.documentElement.removeAttribute('data-theme');
}

export function applyFontSize(size: string): void {
  document.documentElement.style.fontSize = size === 'small' ? '12px' : size === 'large' ? '15px' : '13px';
}
