import { render } from 'preact';
import { initBridge } from './bridge/boot';
import { installMediaFreeze } from './bridge/media_freeze';
import { AppFrame } from './frame/app_frame';
import { CrashBoundary } from './frame/crash_boundary';
import { I18nProvider } from './i18n';
import { ConfirmProvider } from './store/confirm';
import { PalsProvider } from './store/pals';
import { StoreProvider } from './store/store';
import { ToastProvider } from './store/toasts';

export function LibraryPage() {
  return (
    <CrashBoundary>
      <I18nProvider>
        <ToastProvider>
          <ConfirmProvider>
            <StoreProvider>
              <PalsProvider>
                <AppFrame />
              </PalsProvider>
            </StoreProvider>
          </ConfirmProvider>
        </ToastProvider>
      </I18nProvider>
    </CrashBoundary>
  );
}

installMediaFreeze();
try {
  await initBridge();
} catch (error) {
  console.error('IPC bridge failed to start', error);
}

window.addEventListener('unhandledrejection', (event) => {
  console.warn('Unhandled promise rejection', event.reason);
  event.preventDefault();
});

const root = document.getElementById('app');
if (root) render(<LibraryPage />, root);
