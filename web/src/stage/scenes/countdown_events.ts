// What the stage does with a countdown board's reminders and parties: a tip, and for a party a
// small celebration, unless something else has the stage now.
import { ipc } from '../../bridge';
import type { CountdownEvent } from '../../shared';
import type { StageHost, StageScene } from '../stage/host';
import type { OverlayView } from '../stage/view';

const PARTY_STATES = ['party', 'celebrate', 'dance', 'happy', 'cheer', 'jump'];
const PARTY_MS = 6500;

/** Shows a board's reminder or party on the stage, unless something else has the stage now. */
export class CountdownEvents implements StageScene {
  readonly name = 'countdowns';

  countdownEvent(view: OverlayView, e: CountdownEvent, host: StageHost): boolean {
    if (!e || (e.kind !== 'party' && e.kind !== 'remind') || typeof e.text !== 'string') return false;
    if (host.hidden || host.allPaused || view.isVisitor || host.views.get(view.id) !== view) return false;
    if (host.scenes.some((scene) => scene !== this && scene.busy?.() === true)) return false;
    if (host.ownViews.some((own) => host.scenes.some((scene) => scene.blocksTips?.(own.id) === true))) return false;
    host.showTip(view.id, e.text, 'say');
    if (e.kind === 'party') {
      host.birthday?.mini(view.rect(), true, { ms: PARTY_MS, cake: false });
      view.tryStates(PARTY_STATES);
    }
    const preset = (view.data.countdown as { preset?: unknown } | null | undefined)?.preset;
    void ipc.track(`countdown_${e.kind}`, view.data.source?.assetId ?? null, { preset: typeof preset === 'string' ? preset : 'other' });
    return true;
  }
}
