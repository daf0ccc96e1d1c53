import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/index.css';
import { App, installCloseHandler, installLinkHandler } from './app';
import { call, connectQtTransport, installTransport } from './lib/bridge';
import { confirmThen } from './ui';

connectQtTransport()
  .then(installTransport)
  .catch((error: Error) => console.error('[bridge]', error.message));
installCloseHandler();
installLinkHandler();

// Handles for the end-to-end tests, which drive the real window from outside.
(window as unknown as { __velnor: unknown }).__velnor = { call, confirmThen };

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

// The start-up benchmark and the end-to-end tests wait for this mark.
requestAnimationFrame(() => {
  performance.mark('velnor:first-paint');
  document.documentElement.dataset.ready = 'true';
});
