// Where the other stage features attach: bubbles and visits, weather, celebrations, countdown
// boards, snow, duels and stick fights each register a scene, and the host calls every scene with
// what it receives and does. A scene that leaves a hook out is simply not asked.
import type { OverlayView } from './view';
import type { StageHost } from './host';
import type { CountdownEvent } from '../../shared';

export interface HitRect {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface StageScene {
  readonly name: string;
  /** After the host's own handling of a native event (every event the host subscribes to). */
  onEvent?(name: string, payload: unknown, host: StageHost): void;
  /** After a payload was applied; `hiddenNow` when the stage just became hidden. */
  onApply?(host: StageHost, change: { initial: boolean; modeChanged: boolean; hiddenNow: boolean }): void;
  /** Interface regions ("ui:…") that take the mouse in every mode while the stage is shown. */
  hitRects?(host: StageHost): HitRect[];
  /** After every frame. */
  afterTick?(host: StageHost, now: number): void;
  /** A character was clicked; answer true to take the click (no click line is said then). */
  takeClick?(view: OverlayView, host: StageHost): boolean;
  /** A character's view is about to be removed. */
  onViewRemoved?(view: OverlayView, host: StageHost): void;
  /** Whether speech bubbles on this character wait (a reminder bubble on it, an open pal bubble). */
  blocksTips?(overlayId: string): boolean;
  /** Whether the scene is busy enough that greetings wait (a fight, a duel). */
  busy?(): boolean;
  /** Whether everything is paused for the scene (the moment of silence). */
  pausesAll?(): boolean;
  /** The next instant (the host's monotonic clock) the scene needs a frame, or null. */
  nextDeadline?(host: StageHost): number | null;
  /** A countdown board event of a view; answer true when it was shown. */
  countdownEvent?(view: OverlayView, event: CountdownEvent, host: StageHost): boolean;
}

export class SceneRegistry {
  private readonly scenes: StageScene[] = [];

  register(scene: StageScene): () => void {
    this.scenes.push(scene);
    return () => {
      const index = this.scenes.indexOf(scene);
      if (index >= 0) this.scenes.splice(index, 1);
    };
  }

  get all(): readonly StageScene[] {
    return this.scenes;
  }

  each(fn: (scene: StageScene) => void): void {
    for (const scene of [...this.scenes]) {
      try {
        fn(scene);
      } catch (error) {
        console.warn(`[stage] scene ${scene.name} failed`, error);
      }
    }
  }

  some(fn: (scene: StageScene) => boolean | undefined): boolean {
    return this.scenes.some((scene) => {
      try {
        return fn(scene) === true;
      } catch (error) {
        console.warn(`[stage] scene ${scene.name} failed`, error);
        return false;
      }
    });
  }
}
