// The rows and controls every settings-like view is made of.
import type { ComponentChildren } from 'preact';

export function Row(props: { title: string; desc?: string; children?: ComponentChildren; id?: string }) {
  return (
    <div class="setting-row" id={props.id}>
      <div class="setting-text">
        <div class="setting-title">{props.title}</div>
        {props.desc ? <div class="setting-desc">{props.desc}</div> : null}
      </div>
      <div class="setting-control">{props.children}</div>
    </div>
  );
}

export function Switch(props: { label: string; on: boolean; disabled?: boolean; onChange: (on: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      class={`switch${props.on ? ' on' : ''}`}
      aria-checked={props.on}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={() => props.onChange(!props.on)}
    >
      <span class="switch-knob" />
    </button>
  );
}

export function Segmented<V extends string | number>(props: {
  label: string;
  value: V;
  options: readonly { value: V; label: string }[];
  onChange: (value: V) => void;
}) {
  return (
    <div class="segmented" role="radiogroup" aria-label={props.label}>
      {props.options.map((option) => (
        <button
          key={String(option.value)}
          type="button"
          role="radio"
          aria-checked={option.value === props.value}
          class={option.value === props.value ? 'active' : ''}
          onClick={() => option.value !== props.value && props.onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
