// Whether the desktop asks for less motion. Asked at the moment an effect would start, so a
// change of the setting counts from the next effect on.
export function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}
