// While the library window is in the background every running animation is paused and every
// visible animated image is covered by a still picture, so the window costs nothing there.

/** Layout properties a still picture copies from the image it stands in for. */
export const FROZEN_STYLE_PROPERTIES = [
  'display', 'position', 'top', 'right', 'bottom', 'left', 'float',
  'margin-top', 'margin-right', 'margin-bottom', 'margin-left',
  'transform', 'transform-origin', 'translate', 'rotate', 'scale',
  'grid-row-start', 'grid-row-end', 'grid-column-start', 'grid-column-end',
  'align-self', 'justify-self', 'flex-grow', 'flex-shrink', 'order', 'vertical-align',
  'z-index', 'opacity', 'filter', 'border-radius', 'clip-path',
] as const;

const BLUR_SETTLE_MS = 50;
const VIEWPORT_MARGIN_PX = 300;
const MIN_SIDE_PX = 8;
const BOX_SIDES = ['top', 'right', 'bottom', 'left'] as const;

interface Frozen {
  canvas: HTMLCanvasElement;
  display: string;
  priority: string;
}

function isBoxless(style: CSSStyleDeclaration): boolean {
  return BOX_SIDES.every(
    (side) =>
      parseFloat(style.getPropertyValue(`padding-${side}`)) === 0 &&
      parseFloat(style.getPropertyValue(`border-${side}-width`)) === 0,
  );
}

function positionFraction(part: string | undefined): number {
  return part !== undefined && /^-?[\d.]+%$/.test(part) ? parseFloat(part) / 100 : 0.5;
}

/** Draws the image into the canvas the way the browser lays it out in its box. */
function drawLikeLayout(ctx: CanvasRenderingContext2D, img: HTMLImageElement, style: CSSStyleDeclaration, ratio: number): void {
  const { width: cw, height: ch } = ctx.canvas;
  const nw = img.naturalWidth;
  const nh = img.naturalHeight || 1;
  const contain = Math.min(cw / nw, ch / nh);
  let scale: number | null;
  switch (style.getPropertyValue('object-fit')) {
    case 'contain': scale = contain; break;
    case 'scale-down': scale = Math.min(contain, ratio); break;
    case 'cover': scale = Math.max(cw / nw, ch / nh); break;
    case 'none': scale = ratio; break;
    default: scale = null;
  }
  if (scale === null) {
    ctx.drawImage(img, 0, 0, cw, ch);
    return;
  }
  const dw = nw * scale;
  const dh = nh * scale;
  const [px, py] = style.getPropertyValue('object-position').trim().split(/\s+/);
  ctx.drawImage(img, (cw - dw) * positionFraction(px), (ch - dh) * positionFraction(py), dw, dh);
}

export class MediaFreeze {
  private background = false;
  private readonly listeners = new Set<(background: boolean) => void>();
  private frozen = new Map<HTMLImageElement, Frozen>();
  private paused: Animation[] = [];
  private observer: MutationObserver;
  private blurTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly evaluate = () => this.update();
  private readonly evaluateSoon = () => {
    clearTimeout(this.blurTimer);
    this.blurTimer = setTimeout(this.evaluate, BLUR_SETTLE_MS);
  };

  constructor(private readonly doc: Document = document) {
    this.observer = new MutationObserver((records) => this.onMutations(records));
    const win = doc.defaultView!;
    doc.addEventListener('visibilitychange', this.evaluate);
    win.addEventListener('focus', this.evaluate);
    win.addEventListener('blur', this.evaluateSoon);
    this.update();
  }

  /** Whether the window is in the background now. */
  get inBackground(): boolean {
    return this.background;
  }

  /** Calls `listener` with each change of the background state; answers the unsubscribe. */
  subscribe(listener: (background: boolean) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  dispose(): void {
    const win = this.doc.defaultView!;
    this.doc.removeEventListener('visibilitychange', this.evaluate);
    win.removeEventListener('focus', this.evaluate);
    win.removeEventListener('blur', this.evaluateSoon);
    clearTimeout(this.blurTimer);
    if (this.background) this.toForeground();
  }

  private update(): void {
    const background = this.doc.visibilityState !== 'visible' || !this.doc.hasFocus();
    if (background === this.background) return;
    this.background = background;
    if (background) this.toBackground();
    else this.toForeground();
    for (const listener of [...this.listeners]) listener(background);
  }

  private toBackground(): void {
    this.doc.documentElement.classList.add('bg');
    this.paused = this.doc.getAnimations().filter((animation) => animation.playState === 'running');
    for (const animation of this.paused) animation.pause();
    for (const img of Array.from(this.doc.images)) this.freeze(img);
    this.observer.observe(this.doc.documentElement, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['src'],
    });
  }

  private toForeground(): void {
    this.doc.documentElement.classList.remove('bg');
    this.observer.disconnect();
    for (const img of Array.from(this.frozen.keys())) this.restore(img);
    for (const animation of this.paused) {
      if (animation.playState === 'paused') animation.play();
    }
    this.paused = [];
  }

  private onMutations(records: MutationRecord[]): void {
    for (const record of records) {
      if (record.type === 'attributes') {
        const img = record.target;
        if (!(img instanceof HTMLImageElement)) continue;
        this.restore(img);
        this.freezeWhenLoaded(img);
        continue;
      }
      for (const node of Array.from(record.removedNodes)) {
        for (const img of imagesIn(node)) {
          if (!img.isConnected) this.restore(img);
        }
      }
      for (const node of Array.from(record.addedNodes)) {
        for (const img of imagesIn(node)) this.freezeWhenLoaded(img);
      }
    }
  }

  private freezeWhenLoaded(img: HTMLImageElement): void {
    if (img.complete) {
      this.freeze(img);
      return;
    }
    img.addEventListener('load', () => {
      if (this.background) this.freeze(img);
    }, { once: true });
  }

  private qualifies(img: HTMLImageElement, style: CSSStyleDeclaration): boolean {
    if (this.frozen.has(img) || !img.isConnected) return false;
    if (!img.complete || img.naturalWidth <= 0) return false;
    if (img.offsetWidth < MIN_SIDE_PX || img.offsetHeight < MIN_SIDE_PX) return false;
    const win = this.doc.defaultView!;
    const rect = img.getBoundingClientRect();
    if (rect.bottom < -VIEWPORT_MARGIN_PX || rect.top > win.innerHeight + VIEWPORT_MARGIN_PX) return false;
    if (rect.right <= 0 || rect.left >= win.innerWidth) return false;
    return style.getPropertyValue('display') !== 'none' && isBoxless(style);
  }

  private freeze(img: HTMLImageElement): void {
    const win = this.doc.defaultView!;
    const style = win.getComputedStyle(img);
    if (!this.qualifies(img, style)) return;
    const ratio = Math.min(2, win.devicePixelRatio || 1);
    const width = img.offsetWidth;
    const height = img.offsetHeight;
    const canvas = this.doc.createElement('canvas');
    canvas.width = Math.max(1, Math.round(width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
    try {
      const ctx = canvas.getContext('2d');
      if (!ctx) return;
      drawLikeLayout(ctx, img, style, ratio);
    } catch {
      return;
    }
    for (const property of FROZEN_STYLE_PROPERTIES) {
      canvas.style.setProperty(property, style.getPropertyValue(property));
    }
    Object.assign(canvas.style, {
      boxSizing: 'border-box',
      width: `${width}px`,
      height: `${height}px`,
      minWidth: '0',
      minHeight: '0',
      maxWidth: 'none',
      maxHeight: 'none',
      flexBasis: 'auto',
      pointerEvents: 'none',
    });
    canvas.setAttribute('aria-hidden', 'true');
    this.frozen.set(img, {
      canvas,
      display: img.style.getPropertyValue('display'),
      priority: img.style.getPropertyPriority('display'),
    });
    img.after(canvas);
    img.style.setProperty('display', 'none', 'important');
  }

  private restore(img: HTMLImageElement): void {
    const frozen = this.frozen.get(img);
    if (!frozen) return;
    this.frozen.delete(img);
    frozen.canvas.remove();
    if (frozen.display) img.style.setProperty('display', frozen.display, frozen.priority);
    else img.style.removeProperty('display');
  }
}

function imagesIn(node: Node): HTMLImageElement[] {
  if (node instanceof HTMLImageElement) return [node];
  if (node instanceof Element) return Array.from(node.querySelectorAll('img'));
  return [];
}

let installed: MediaFreeze | null = null;

/** Installed once at boot, before the bridge loads. */
export function installMediaFreeze(): void {
  installed ??= new MediaFreeze(document);
}

/** The installed freeze, whose background state the page's own decorations follow too. */
export function mediaFreeze(): MediaFreeze | null {
  return installed;
}
