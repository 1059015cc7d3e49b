// A page cannot draw outside its window, so while one of its characters is dragged the native
// side widens the stage's window over every display (the answer of stage_drag_state). The
// stage keeps its own area inside the wider window: the root moves to where that area now
// lies, pointer positions are read in the stage's own points, and the bounds stay the stage's
// own. The window changes size a moment after the answer, and changes back a moment after the
// drag: until the page sees the size it expects, it keeps the layout it has.

export interface Reach {
  /** The window's top-left corner in the stage's own points (negative where it reaches left or up). */
  x: number;
  y: number;
  width: number;
  height: number;
}

interface Size {
  width: number;
  height: number;
}

export function isReach(value: unknown): value is Reach {
  if (!value || typeof value !== 'object') return false;
  const r = value as Record<string, unknown>;
  return ['x', 'y', 'width', 'height'].every((key) => typeof r[key] === 'number' && Number.isFinite(r[key]));
}

const same = (a: Size, b: Size) => a.width === b.width && a.height === b.height;

export class DragReach {
  /** The stage's own size, from the drag's start until the window is back to it. */
  private own: Size | null = null;
  private reach: Reach | null = null;
  private dragging = false;

  constructor(private readonly viewport: () => Size) {}

  /** A drag begins: the window still has the stage's own size. */
  begin(): void {
    this.dragging = true;
    this.own = this.viewport();
    this.reach = null;
  }

  /** The native side's answer: where the window will reach; ignored once the drag is over. */
  answered(reach: unknown): void {
    if (this.dragging && isReach(reach)) this.reach = reach;
  }

  /** The drag is over; the window goes back to the stage's own area. */
  end(): void {
    this.dragging = false;
    this.settle();
  }

  /** The window changed size (or may have); true when the stage's layout changed with it. */
  settle(): boolean {
    if (!this.dragging && this.own && same(this.viewport(), this.own)) {
      const wasReaching = this.reaching;
      this.own = null;
      this.reach = null;
      return wasReaching;
    }
    return false;
  }

  /** Whether the window covers the reach now. */
  get reaching(): boolean {
    return this.reach !== null && same(this.viewport(), this.reach);
  }

  /** Where the stage's own area lies in the window now: its offset and size; null when it is the whole window. */
  ownArea(): (Size & { left: number; top: number }) | null {
    if (!this.reaching || !this.own || !this.reach) return null;
    return { left: -this.reach.x, top: -this.reach.y, width: this.own.width, height: this.own.height };
  }

  bounds(): Size {
    const viewport = this.viewport();
    return this.own && !same(viewport, this.own) ? { ...this.own } : viewport;
  }

  /** A point of the window in the stage's own points; null while the window is between sizes. */
  pagePoint(clientX: number, clientY: number): { x: number; y: number } | null {
    if (this.reaching && this.reach) return { x: clientX + this.reach.x, y: clientY + this.reach.y };
    if (this.own && !same(this.viewport(), this.own)) return null;
    return { x: clientX, y: clientY };
  }
}
