import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import App from './App';
import { invoke, listen } from './bridge';
import './styles.css';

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
