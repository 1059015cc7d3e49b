// Inline SVG drawings. Their CSS and SMIL animations are paused and stepped by hand, so a hidden
// or paused character costs nothing.
import { placeHat, spriteFileName } from './hats';
import { monotonic, quietPromise, rendererBlock, type Renderer } from './renderer';
import { sanitizeSvg } from './sanitize_svg';
import { svgTexts } from './svg_cache';

const DEFAULT_INTERVAL = 33;

export class SvgRenderer implements Renderer {
  readonly element = rendererBlock();
  readonly ready: Promise<void>;
  private root: SVGSVGElement | null = null;
  private animations: Animation[] | null = null;
  private smil = false;
  private active = false;
  private paused = false;
  private speed = 1;
  private t = 0;
  private last = 0;
  private due = 0;
  private worn: string | null = null;
  private destroyed = false;
  private collectPending = false;
  private readonly file: string;

  constructor(src: string) {
    this.file = spriteFileName(src);
    this.ready = quietPromise(
      svgTexts.load(src).then((text) => {
        if (this.destroyed) return;
        let root: SVGSVGElement;
        try {
          root = sanitizeSvg(text);
        } catch {
          throw new Error('invalid svg');
        }
        root.setAttribute('width', '100%');
        root.setAttribute('height', '100%');
        this.root = root;
        if (this.worn) placeHat(root, this.file, this.worn);
        this.element.append(root);
        this.collectSoon();
      }),
    );
  }

  setSpeed(speed: number): void {
    this.speed = speed;
  }

  setPaused(paused: boolean): void {
    this.paused = paused;
    this.last = monotonic();
  }

  setActive(active: boolean): void {
    this.active = active;
    if (active) {
      this.t = 0;
      this.collectSoon();
    } else {
      this.animations = null;
    }
  }

  resize(): void {}

  nextTickAt(): number | null {
    if (!this.active || this.paused || !this.animations || (this.animations.length === 0 && !this.smil)) return null;
    return this.due;
  }

  tick(now: number, interval = DEFAULT_INTERVAL): void {
    if (!this.active || this.paused || !this.animations || now < this.due) return;
    if (this.animations.length === 0 && !this.smil) return;
    this.t += (now - this.last) * this.speed;
    this.last = now;
    this.seek();
    this.due = now + interval;
  }

  setWorn(hat: string | null): void {
    if (hat === this.worn) return;
    this.worn = hat;
    if (!this.root) return;
    placeHat(this.root, this.file, hat);
    this.collectSoon();
  }

  destroy(): void {
    this.destroyed = true;
    this.animations = null;
    this.element.remove();
  }

  private collectSoon(): void {
    if (this.collectPending) return;
    this.collectPending = true;
    requestAnimationFrame(() => {
      this.collectPending = false;
      this.collect();
    });
  }

  private collect(): void {
    const root = this.root;
    if (!root || !this.active || this.destroyed) return;
    const list = typeof root.getAnimations === 'function' ? root.getAnimations({ subtree: true }) : [];
    for (const animation of list) {
      animation.playbackRate = 1;
      animation.pause();
    }
    this.smil = root.querySelector('animate, set, animateTransform, animateMotion, animateColor') !== null;
    if (this.smil) root.pauseAnimations();
    this.animations = list;
    this.seek();
    this.last = this.due = monotonic();
  }

  private seek(): void {
    for (const animation of this.animations ?? []) animation.currentTime = this.t;
    if (this.smil && this.root) this.root.setCurrentTime(this.t / 1000);
  }
}
