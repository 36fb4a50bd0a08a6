// Keeps a failing part of the page from taking the whole window down.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import i18n from 'i18next';

interface State {
  hasError: boolean;
  error: string | null;
}

// Shown even when the translations themselves are what failed.
function text(key: string, fallback: string): string {
  try {
    return i18n.isInitialized && i18n.exists(key) ? i18n.t(key) : fallback;
  } catch {
    return fallback;
  }
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { hasError: true, error: error instanceof Error ? error.message : String(error) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('ErrorBoundary caught:', error, info.componentStack);
  }

  render() {
    if (!this.state.hasError) return this.props.children;
    return (
      <div className="vrl-error-boundary" role="alert">
        <div className="vrl-error-box">
          <div className="vrl-error-title">{text('app.errorTitle', 'Ein Fehler ist aufgetreten')}</div>
          <pre className="vrl-error-message">{this.state.error}</pre>
          <button type="button" className="vrl-btn vrl-btn-secondary vrl-focus" onClick={() => this.setState({ hasError: false, error: null })}>
            {text('app.errorRetry', 'Erneut versuchen')}
          </button>
        </div>
      </div>
    );
  }
}
