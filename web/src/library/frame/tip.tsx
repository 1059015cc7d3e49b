// A hint under a control, drawn by the page. The browser's own tooltip keeps the text it had
// when the pointer arrived, so a button whose job changes on a click (pause, then resume) would
// go on naming the old job; this one follows the state at once.
import type { ComponentChildren } from 'preact';

export function WithTip(props: { id: string; text: string; children: ComponentChildren }) {
  return (
    <span class="with-tip">
      {props.children}
      <span class="tip-text" role="tooltip" id={props.id}>
        {props.text}
      </span>
    </span>
  );
}
