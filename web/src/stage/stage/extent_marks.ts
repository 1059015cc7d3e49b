// Two invisible marks at the corners of the box around everything the stage shows.
//
// Where GL is software the stages draw with WebKit's damage tracking: a frame repaints only
// the box around what changed in it. On a transparent page WebKit 2.50 clears the whole
// buffer first, so whatever lies outside that box is shown as missing (a character standing
// still beside one that walks vanishes). A directly composited image is a layer WebKit counts
// whole in the damage of every frame it draws, whatever made the frame (a tick, a CSS
// animation, a slide the compositor runs on its own), so a mark at each corner of the
// content's box makes every frame's box hold all of it. The marks change only when that box
// does: a stage where nothing moves still draws no frames. The program says before the page
// runs whether it draws the page that way; other drawings need no marks and no measuring.
import { contentBox, ELEMENT_MARGIN, grown, type Box } from './extent_rules';

/** True when the program draws this page with damage tracking. */
export function drawsWithDamageTracking(): boolean {
  return (globalThis as { __TUMBLEBY_DAMAGE_DRAWING__?: unknown }).__TUMBLEBY_DAMAGE_DRAWING__ === true;
}

/** True when the program draws this page without GL (painted in software). */
export function drawsWithoutGL(): boolean {
  return (globalThis as { __TUMBLEBY_PAINTED_DRAWING__?: unknown }).__TUMBLEBY_PAINTED_DRAWING__ === true;
}

/** A 1×1 fully transparent PNG: decoded as a bitmap, so WebKit composites it directly. */
const CLEAR_PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII=';

export interface ExtentSource {
  /** Boxes (page pixels, with room for all they draw) of content the stage knows better than
   *  its DOM box can tell (characters). */
  knownBoxes(): Box[];
  /** Whether a root child is measured by `knownBoxes` instead of its DOM box. */
  isKnown(element: Element): boolean;
  bounds(): { width: number; height: number };
}

export class ExtentMarks {
  readonly marks: [HTMLImageElement, HTMLImageElement];
  private key = '';
  private queued = false;
  private readonly watched = new WeakSet<Animation>();

  constructor(
    private readonly root: HTMLElement,
    private readonly source: ExtentSource,
  ) {
    this.marks = [this.mark('start'), this.mark('end')];
    // Beside the root, not in it: inside a fixed layer WebKit paints an image instead of
    // compositing it directly. A new host's marks replace the old one's, as its root does.
    document.querySelectorAll('body > .extent-mark').forEach((mark) => mark.remove());
    root.after(...this.marks);
    // Content that comes or goes outside a frame tick (bubbles, scenes) is measured before
    // the frame that shows it: observer callbacks run before the page renders.
    new MutationObserver(() => this.soon()).observe(root, { childList: true, subtree: true });
    // Something that ends a slide or fade where no frame tick follows.
    for (const type of ['animationend', 'animationcancel', 'transitionend', 'transitioncancel']) {
      root.addEventListener(type, () => this.soon());
    }
  }

  /** Measures the content and moves the marks when its box changed. */
  update(): void {
    const box = contentBox(this.measure(), this.source.bounds());
    const key = box ? `${box.x},${box.y},${box.width},${box.height}` : '';
    if (key === this.key) return;
    this.key = key;
    const [start, end] = this.marks;
    // Without content both marks sit on one pixel: there is nothing a frame could lose.
    const from = box ?? { x: 0, y: 0, width: 1, height: 1 };
    start.style.transform = `translate(${from.x}px, ${from.y}px)`;
    end.style.transform = `translate(${from.x + from.width - 1}px, ${from.y + from.height - 1}px)`;
  }

  /** An update at the end of the current task (several changes measure once). */
  soon(): void {
    if (this.queued) return;
    this.queued = true;
    queueMicrotask(() => {
      this.queued = false;
      this.update();
    });
  }

  private mark(name: string): HTMLImageElement {
    const mark = document.createElement('img');
    mark.className = 'extent-mark';
    mark.dataset['mark'] = name;
    mark.alt = '';
    mark.setAttribute('aria-hidden', 'true');
    mark.src = CLEAR_PIXEL;
    return mark;
  }

  private measure(): Box[] {
    const boxes = [...this.source.knownBoxes()];
    const { width, height } = this.source.bounds();
    const visit = (element: Element, depth: number) => {
      if (this.source.isKnown(element) || element.localName === 'style') return;
      const r = element.getBoundingClientRect();
      if (r.width <= 0 && r.height <= 0) return;
      // A layer spanning the stage (weather, a celebration) is measured by what it holds,
      // unless it paints something of its own.
      const spans = r.left <= 0 && r.top <= 0 && r.right >= width && r.bottom >= height;
      if (spans && depth < 3 && element.children.length > 0 && !paintsItself(element)) {
        for (const child of element.children) visit(child, depth + 1);
        return;
      }
      boxes.push(grown({ x: r.left, y: r.top, width: r.width, height: r.height }, ELEMENT_MARGIN));
    };
    for (const child of this.root.children) visit(child, 0);
    this.watchAnimations();
    return boxes;
  }

  /** Measures again when a running animation of the stage's own elements ends: a slide the
   *  compositor runs needs no measuring while it moves (its layer is damaged on its own), but
   *  where it stops must be inside the marks from then on. */
  private watchAnimations(): void {
    if (typeof this.root.getAnimations !== 'function') return;
    for (const animation of this.root.getAnimations({ subtree: true })) {
      if (this.watched.has(animation) || animation.playState !== 'running') continue;
      const end = animation.effect?.getComputedTiming().endTime;
      if (typeof end !== 'number' || !Number.isFinite(end)) continue;
      this.watched.add(animation);
      animation.finished.then(
        () => this.soon(),
        () => this.soon(),
      );
    }
  }
}

function paintsItself(element: Element): boolean {
  if (!(element instanceof HTMLElement)) return true;
  if (element.localName === 'canvas' || element.localName === 'img' || element.localName === 'video') return true;
  const style = getComputedStyle(element);
  return style.backgroundImage !== 'none' || !/rgba\(.*,\s*0\)$|transparent/.test(style.backgroundColor) || style.boxShadow !== 'none';
}
