import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { EVENTS } from '../bridge/events';
import { PRODUCT_NAME } from '../shared/product';
import { bridge, initBridge, listen } from './bridge/boot';
import { installMediaFreeze } from './bridge/media_freeze';
import { I18nProvider } from './i18n';

interface Snapshot {
  appVersion?: string;
}

// Until the library frame exists the page shows the product and the version the native side
// reports: asked for once at start, then kept in step with every state event.
function App() {
  const [app, setApp] = useState<Snapshot | null>(null);
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    void listen<Snapshot>(EVENTS.state, setApp).then((unlisten) => {
      if (gone) unlisten();
      else stop = unlisten;
    });
    Promise.resolve()
      .then(() => bridge.getState<Snapshot>())
      .then(setApp, (error: unknown) => console.warn('get_state failed', error));
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
  return (
    <main>
      <h1>{PRODUCT_NAME}</h1>
      {app?.appVersion ? <p class="app-version">{app.appVersion}</p> : null}
    </main>
  );
}

installMediaFreeze();
try {
  await initBridge();
} catch (error) {
  console.error('IPC bridge failed to start', error);
}

const root = document.getElementById('app');
if (root) render(<I18nProvider><App /></I18nProvider>, root);
