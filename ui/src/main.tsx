import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './i18n';
import App from './App';
import { invoke, listen } from './bridge';
import './styles/theme.css';
import './styles/frame.css';

declare global {
  interface Window {
    __vrlBridge?: { invoke: typeof invoke; listen: typeof listen };
  }
}

// Reachable from automation scripts; the page itself imports the module.
window.__vrlBridge = { invoke, listen };

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
