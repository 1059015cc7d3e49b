// An accelerator drawn as key caps: "CommandOrControl+Alt+L" reads "Ctrl + Alt + L" wherever the
// library shows a shortcut.
import { Fragment } from 'preact';
import { shortcutParts } from './format';

export function ShortcutKeys(props: { accelerator: string }) {
  const parts = shortcutParts(props.accelerator);
  return (
    <span class="shortcut-keys">
      {parts.map((part, index) => (
        <Fragment key={index}>
          {index > 0 ? ' + ' : null}
          <kbd>{part}</kbd>
        </Fragment>
      ))}
    </span>
  );
}
