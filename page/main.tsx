import { StrictMode, useEffect } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import './styles/index.css';
import { App, installCloseHandler, installLinkHandler, putBackRecovered } from './app';
import { startupMark } from './lib/startup-marks';
import { call, connectQtTransport, installTransport } from './lib/bridge';
import { confirmThen } from './ui';

startupMark('page-loaded');
connectQtTransport()
  .then((transport) => {
    installTransport(transport);
    startupMark('bridge-ready');
  })
  .then(() => putBackRecovered())
  .catch((error: Error) => console.error('[bridge]', error.message));
installCloseHandler();
installLinkHandler();

// Handles for the end-to-end tests, which drive the real window from outside.
(window as unknown as { __velnor: unknown }).__velnor = { call, confirmThen };

// Marks the first frame painted with the application in it; the start-up benchmark and the
// end-to-end tests wait for this mark.
function FirstPaintMark() {
  useEffect(() => {
    requestAnimationFrame(() => {
      if (document.documentElement.dataset.ready) return;
      document.documentElement.dataset.ready = 'true';
      startupMark('first-paint');
    });
  }, []);
  return null;
}

// The first render runs at once, inside this script, so the first frame the window draws already
// holds the application: a render left to the scheduler lets the engine paint an empty page first,
// and with software drawing each frame costs the window tens of milliseconds.
const root = createRoot(document.getElementById('root')!);
flushSync(() =>
  root.render(
    <StrictMode>
      <App />
      <FirstPaintMark />
    </StrictMode>,
  ),
);
