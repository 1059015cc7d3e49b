// The modal panel every view uses: focus moves in and comes back, Tab stays inside, Escape and
// the backdrop close only the top-most one.
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { useI18n } from '../i18n';

const open: HTMLElement[] = [];
const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

export function Dialog(props: { title?: string; onClose: () => void; class?: string; children?: ComponentChildren }) {
  const { t } = useI18n();
  const panel = useRef<HTMLDivElement>(null);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;

  useEffect(() => {
    const element = panel.current!;
    const previous = document.activeElement as HTMLElement | null;
    open.push(element);
    const first = element.querySelector<HTMLElement>('[data-autofocus]') ?? element.querySelector<HTMLElement>(FOCUSABLE);
    first?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (open[open.length - 1] !== element) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose.current();
      } else if (event.key === 'Tab') {
        const items = [...element.querySelectorAll<HTMLElement>(FOCUSABLE)];
        if (items.length === 0) return;
        const index = items.indexOf(document.activeElement as HTMLElement);
        const target = event.shiftKey ? (index <= 0 ? items.length - 1 : index - 1) : index === items.length - 1 ? 0 : index + 1;
        event.preventDefault();
        items[target]!.focus();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      open.splice(open.indexOf(element), 1);
      previous?.focus?.();
    };
  }, []);

  return (
    <div class="dialog-backdrop" onMouseDown={(event) => event.target === event.currentTarget && props.onClose()}>
      <div ref={panel} class={`dialog ${props.class ?? ''}`} role="dialog" aria-modal="true" aria-label={props.title}>
        {props.title ? (
          <header class="dialog-head">
            <h2>{props.title}</h2>
            <button type="button" class="dialog-close" aria-label={t('common.close')} onClick={props.onClose}>
              ×
            </button>
          </header>
        ) : null}
        {props.children}
      </div>
    </div>
  );
}
