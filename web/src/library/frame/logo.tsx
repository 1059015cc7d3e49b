// The product's mark: a round character with one bouncing eye line; a plainer form at small sizes.
import { useId } from 'preact/hooks';

export function Logo(props: { size?: number; animated?: boolean }) {
  const size = props.size ?? 32;
  const id = useId();
  if (size <= 24) {
    return (
      <svg width={size} height={size} viewBox="0 0 24 24" role="img" aria-label="Tumbleby" shape-rendering="crispEdges">
        <rect x="3" y="5" width="18" height="16" rx="6" fill="#7c6cff" />
        <rect x="8" y="10" width="2" height="3" fill="#fff" />
        <rect x="14" y="10" width="2" height="3" fill="#fff" />
      </svg>
    );
  }
  return (
    <svg width={size} height={size} viewBox="0 0 64 64" role="img" aria-label="Tumbleby" class={props.animated ? 'logo animated' : 'logo'}>
      <defs>
        <linearGradient id={`${id}-body`} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stop-color="#9d90ff" />
          <stop offset="1" stop-color="#6552f0" />
        </linearGradient>
      </defs>
      <ellipse cx="32" cy="36" rx="24" ry="22" fill={`url(#${id}-body)`} />
      <circle cx="24" cy="32" r="4" fill="#fff" />
      <circle cx="40" cy="32" r="4" fill="#fff" />
      <path d="M25 44q7 5 14 0" stroke="#fff" stroke-width="3" fill="none" stroke-linecap="round" />
    </svg>
  );
}
