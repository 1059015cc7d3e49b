// Decoration moments: now and then a character standing near a decoration turns to it, reacts
// and says something about it. Checked every 12 s while the stage holds a decoration and a
// character (a frame is planned for it even when nothing else moves); a stage without any
// decoration plans nothing for it.
import { ipc } from '../../bridge';
import type { StageHost, StageScene } from '../stage/host';
import type { OverlayView } from '../stage/view';
import { decorDistance, decorKind, decorLines, DECOR_QUIET_MS, DECOR_RESPONSES, nextDecorMoment } from './decorations';

const CHECK_MS = 12_000;

export class DecorationMoments implements StageScene {
  readonly name = 'decorations';
  private lastCheck = -Infinity;
  private nextAt = 0;
  private readonly said = new Map<string, number>();

  constructor(private readonly random: () => number = Math.random) {}

  onViewRemoved(view: OverlayView): void {
    this.said.delete(view.id);
  }

  nextDeadline(host: StageHost): number | null {
    if (host.ownViews.length === 0) return null;
    for (const view of host.views.values()) if (view.isDecor) return Number.isFinite(this.lastCheck) ? this.lastCheck + CHECK_MS : host.now();
    return null;
  }

  afterTick(host: StageHost, now: number): void {
    // Timers fire on whole milliseconds; a check due within the next one runs now.
    if (now + 1 - this.lastCheck < CHECK_MS) return;
    this.lastCheck = now;
    this.check(host, Date.now());
  }

  check(host: StageHost, wallNow: number): void {
    if (wallNow < this.nextAt || host.hidden || host.allPaused) return;
    if (host.settings?.characterInteractions === false) return;
    // A fight, a duel, a celebration, or an open bubble over one of the characters.
    if (host.scenes.some((scene) => scene !== this && scene.busy?.() === true)) return;
    if (host.ownViews.some((view) => host.scenes.some((scene) => scene.blocksTips?.(view.id) === true))) return;
    const decorations = [...host.views.values()].filter(
      (view) => view.isDecor && wallNow - (this.said.get(view.id) ?? -Infinity) >= DECOR_QUIET_MS,
    );
    if (decorations.length === 0) return;
    const candidates = host.ownViews.filter((view) => view.runtime.petMode && view.canPlayOutside && !host.tips.has(view.id));
    const close: [OverlayView, OverlayView][] = [];
    const far: [OverlayView, OverlayView][] = [];
    for (const character of candidates) {
      for (const decoration of decorations) {
        const distance = decorDistance(character.rect(), decoration.rect());
        if (distance === 'close') close.push([character, decoration]);
        else if (distance === 'far') far.push([character, decoration]);
      }
    }
    if (close.length === 0) {
      if (far.length > 0 && this.random() < 0.5) {
        const [character, decoration] = this.pick(far);
        this.faceTowards(character, decoration);
      }
      return;
    }
    if (this.random() < 0.3) return;
    const [character, decoration] = this.pick(close);
    const kind = decorKind(decoration.slug)!;
    this.faceTowards(character, decoration);
    character.tryStates([...DECOR_RESPONSES[kind]]);
    host.showTip(character.id, this.pick([...decorLines(kind, new Date(wallNow).getHours(), host.locale)]), 'say');
    this.said.set(decoration.id, wallNow);
    this.nextAt = nextDecorMoment(wallNow, this.random);
    void ipc.track('decor_noticed', null, { kind });
  }

  private faceTowards(character: OverlayView, decoration: OverlayView): void {
    const c = character.rect();
    const d = decoration.rect();
    character.face(d.x + d.width / 2 >= c.x + c.width / 2 ? 1 : -1);
  }

  private pick<T>(list: readonly T[]): T {
    return list[Math.min(list.length - 1, Math.floor(this.random() * list.length))]!;
  }
}
