// The style sheet every character's shadow root shares.

export const VIEW_CSS = `
:host { position: absolute; left: 0; top: 0; contain: layout style; touch-action: none; }
.flip, .motion, .r { position: absolute; inset: 0; }
.r { display: none; }
.r.on { display: block; }
.r svg, .r img, .r canvas, .r video { position: absolute; inset: 0; width: 100%; height: 100%; object-fit: contain; pointer-events: none; -webkit-user-drag: none; user-select: none; }
.frame { position: absolute; inset: -6px; border-radius: 14px; border: 1.5px dashed transparent; box-shadow: 0 0 0 transparent; transition: border-color .15s, box-shadow .15s; pointer-events: none; }
:host([data-edit]:hover) .frame, :host([data-resizing]) .frame, :host([data-dragging]) .frame { border-color: rgba(64, 140, 240, .9); box-shadow: 0 0 10px rgba(64, 140, 240, .45); }
.h { position: absolute; width: 12px; height: 12px; box-sizing: border-box; border-radius: 50%; background: #fff; border: 2px solid #1660d0; display: none; pointer-events: none; }
.h[data-corner="nw"] { left: -12px; top: -12px; cursor: nwse-resize; }
.h[data-corner="ne"] { right: -12px; top: -12px; cursor: nesw-resize; }
.h[data-corner="sw"] { left: -12px; bottom: -12px; cursor: nesw-resize; }
.h[data-corner="se"] { right: -12px; bottom: -12px; cursor: nwse-resize; }
:host([data-edit]:not([data-locked]):hover) .h, :host([data-resizing]) .h { display: block; pointer-events: auto; }
:host([data-dragging]) .h { display: none; }
:host([data-edit]) { cursor: grab; }
:host([data-edit][data-locked]) { cursor: default; }
:host([data-dragging]) { cursor: grabbing; }
.chip { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%); display: none; white-space: nowrap; padding: 3px 9px; border-radius: 999px; font: 600 12px "Tumbleby Emoji", system-ui, sans-serif; color: #fff; background: rgba(20, 16, 40, .85); pointer-events: none; }
:host([data-edit][data-broken]) .chip { display: block; }
.emote { position: absolute; left: 50%; bottom: 92%; width: 0; height: 0; font-size: var(--em, 18px); pointer-events: none; }
.emote span { position: absolute; left: 0; bottom: 0; opacity: 0; animation: em-float 2.4s ease-out 3; }
.emote span:nth-child(2) { animation-delay: .8s; left: 4px; }
.emote span:nth-child(3) { animation-delay: 1.6s; left: 26px; }
.emote.zzz span { color: #9fd3ff; font-style: italic; }
.emote.zzz span:nth-child(2) { font-size: 1.25em; }
.emote.zzz span:nth-child(3) { font-size: 1.5em; }
.emote.hearts span { color: #ff5c8a; }
.emote.notes span { color: #8b7bff; }
.emote.sparkle span { color: #ffc93c; }
.emote.exclaim span, .emote.question span { font-size: 1.5em; font-weight: 800; animation: em-pop 1.4s ease-out 3; }
.emote.exclaim span { color: #ff5252; }
.emote.question span { color: #4f8cff; }
.emote.exclaim span + span, .emote.question span + span { display: none; }
.emote.sweat span { animation: em-drip 1.6s ease-in 3; }
.emote.anger span { animation: em-pop 1s ease-out 3; }
:host([data-paused]) .emote span { animation-play-state: paused; }
@keyframes em-float { 0% { opacity: 0; transform: translateY(0); } 20% { opacity: 1; } 100% { opacity: 0; transform: translateY(-40px); } }
@keyframes em-pop { 0% { opacity: 0; transform: scale(.4); } 30% { opacity: 1; transform: scale(1.2); } 100% { opacity: 0; transform: scale(1); } }
@keyframes em-drip { 0% { opacity: 0; transform: translateY(0); } 30% { opacity: 1; } 100% { opacity: 0; transform: translateY(16px); } }
@media (prefers-reduced-motion: reduce) { .emote span { animation-duration: .01s !important; } }
`;

let shared: CSSStyleSheet | null = null;

/** Gives a shadow root the shared sheet (a style element where sheets cannot be adopted). */
export function adoptViewStyles(root: ShadowRoot): void {
  if ('adoptedStyleSheets' in root && typeof CSSStyleSheet === 'function' && 'replaceSync' in CSSStyleSheet.prototype) {
    shared ??= (() => {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(VIEW_CSS);
      return sheet;
    })();
    root.adoptedStyleSheets = [shared];
    return;
  }
  const style = document.createElement('style');
  style.textContent = VIEW_CSS;
  root.append(style);
}

export const EMOTE_GLYPHS: Record<string, string[]> = {
  zzz: ['z', 'z', 'Z'],
  hearts: ['❤', '❤', '❤'],
  notes: ['♪', '♫', '♪'],
  sweat: ['💧'],
  exclaim: ['!'],
  question: ['?'],
  sparkle: ['✦', '✧', '✦'],
  anger: ['💢'],
  food: ['🍪', '❤', '🍪'],
};

export const STATE_EMOTES: Record<string, string> = {
  sleep: 'zzz',
  happy: 'hearts',
  scared: 'exclaim',
  eat: 'food',
  angry: 'anger',
};
