import { render } from 'preact';
import { PRODUCT_NAME } from '../shared/product';
import { initBridge } from './bridge/boot';
import { installMediaFreeze } from './bridge/media_freeze';
import { I18nProvider } from './i18n';

function App() {
  return <main><h1>{PRODUCT_NAME}</h1></main>;
}

installMediaFreeze();
try {
  await initBridge();
} catch (error) {
  console.error('IPC bridge failed to start', error);
}

const root = document.getElementById('app');
if (root) render(<I18nProvider><App /></I18nProvider>, root);
