// Short messages at the corner of the window: at most four at once, each closing by itself.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useMemo, useRef, useState } from 'preact/hooks';
import { useI18n } from '../i18n';

export interface ToastRecord {
  message: string;
  kind: 'success' | 'error' | 'info';
  durationMs?: number;
  action?: { label: string; onClick: () => void };
  thumb?: string;
}

interface Shown extends ToastRecord {
  id: number;
  leaving: boolean;
}

export interface Toasts {
  show: (toast: ToastRecord) => number;
  dismiss: (id: number) => void;
  success: (message: string, extra?: Partial<ToastRecord>) => number;
  error: (message: string) => number;
  info: (message: string) => number;
}

const ToastContext = createContext<Toasts | null>(null);

const MAX_SHOWN = 4;
const LEAVE_MS = 200;

export function toastDuration(toast: ToastRecord): number {
  if (toast.durationMs) return toast.durationMs;
  if (toast.kind === 'error') return 5_000;
  return toast.action ? 5_500 : 3_500;
}

export function ToastProvider(props: { children?: ComponentChildren }) {
  const { t } = useI18n();
  const [shown, setShown] = useState<Shown[]>([]);
  const next = useRef(1);

  const dismiss = useCallback((id: number) => {
    setShown((list) => list.map((toast) => (toast.id === id ? { ...toast, leaving: true } : toast)));
    setTimeout(() => setShown((list) => list.filter((toast) => toast.id !== id)), LEAVE_MS);
  }, []);

  const show = useCallback(
    (toast: ToastRecord) => {
      const id = next.current++;
      setShown((list) => [...list.slice(-(MAX_SHOWN - 1)), { ...toast, id, leaving: false }]);
      setTimeout(() => dismiss(id), toastDuration(toast));
      return id;
    },
    [dismiss],
  );

  const value = useMemo<Toasts>(
    () => ({
      show,
      dismiss,
      success: (message, extra) => show({ ...extra, message, kind: 'success' }),
      error: (message) => show({ message, kind: 'error' }),
      info: (message) => show({ message, kind: 'info' }),
    }),
    [show, dismiss],
  );

  return (
    <ToastContext.Provider value={value}>
      {props.children}
      <div class="toasts" role="status" aria-live="polite">
        {shown.map((toast) => (
          <div key={toast.id} class={`toast toast-${toast.kind}${toast.leaving ? ' leaving' : ''}`}>
            {toast.thumb ? <img class="toast-thumb" src={toast.thumb} alt="" /> : null}
            <span class="toast-message">{toast.message}</span>
            {toast.action ? (
              <button
                type="button"
                class="toast-action"
                onClick={() => {
                  toast.action!.onClick();
                  dismiss(toast.id);
                }}
              >
                {toast.action.label}
              </button>
            ) : null}
            <button type="button" class="toast-close" aria-label={t('common.dismiss')} onClick={() => dismiss(toast.id)}>
              ×
            </button>
          </div>
        ))}
      </div>
    </ToastContext.Provider>
  );
}

export function useToasts(): Toasts {
  const value = useContext(ToastContext);
  if (!value) throw new Error('ToastProvider missing');
  return value;
}
