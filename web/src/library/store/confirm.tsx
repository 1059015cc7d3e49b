// Yes-or-no questions in a dialog; closing it counts as no.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useState } from 'preact/hooks';
import { Dialog } from '../frame/dialog';
import { useI18n } from '../i18n';

export interface ConfirmRequest {
  title: string;
  body?: string;
  confirmLabel?: string;
  danger?: boolean;
}

export type Confirm = (request: ConfirmRequest) => Promise<boolean>;

const ConfirmContext = createContext<Confirm | null>(null);

export function ConfirmProvider(props: { children?: ComponentChildren }) {
  const { t } = useI18n();
  const [asked, setAsked] = useState<(ConfirmRequest & { answer: (yes: boolean) => void }) | null>(null);
  const confirm = useCallback<Confirm>(
    (request) =>
      new Promise<boolean>((resolve) => {
        setAsked({ ...request, answer: resolve });
      }),
    [],
  );
  const finish = (yes: boolean) => {
    asked?.answer(yes);
    setAsked(null);
  };
  return (
    <ConfirmContext.Provider value={confirm}>
      {props.children}
      {asked ? (
        <Dialog title={asked.title} onClose={() => finish(false)} class="confirm">
          {asked.body ? <p class="confirm-body">{asked.body}</p> : null}
          <div class="dialog-actions">
            <button type="button" class="button" onClick={() => finish(false)}>
              {t('common.cancel')}
            </button>
            <button type="button" class={`button ${asked.danger ? 'danger' : 'primary'}`} data-autofocus onClick={() => finish(true)}>
              {asked.confirmLabel ?? t('common.ok')}
            </button>
          </div>
        </Dialog>
      ) : null}
    </ConfirmContext.Provider>
  );
}

export function useConfirm(): Confirm {
  const value = useContext(ConfirmContext);
  if (!value) throw new Error('ConfirmProvider missing');
  return value;
}
