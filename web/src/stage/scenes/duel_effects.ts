// The animated pieces of a duel round: pops and captions, the countdown, each theme's moves, the
// dizzy swirl and the hearts. Every piece is a "dfx" element that removes itself on the host's
// frame timer; `clear` removes them all and stops the sequences that are still running.
import type { DuelMove, DuelTheme } from '../../shared/duels';
import type { StageHost } from '../stage/host';
import type { OverlayView } from '../stage/view';
import { el, reducedMotion, type SceneWaits } from './scene_waits';
import { Stopped } from './stick_fight';

type Point = { x: number; y: number };
const centre = (view: OverlayView, at = 0.5): Point => ({ x: view.rect().x + view.rect().width / 2, y: view.rect().y + view.rect().height * at });
const place = (x: number, y: number, extra = '') => `translate(${x}px, ${y}px) translate(-50%, -50%) ${extra}`;

export class DuelEffects {
  slow = 1;
  private generation = 0;
  private readonly elements = new Set<HTMLElement>();

  constructor(
    private readonly host: () => StageHost | null,
    private readonly waits: SceneWaits,
  ) {}

  clear(): void {
    this.generation++;
    for (const element of this.elements) element.remove();
    this.elements.clear();
  }

  /** Waits `ms` (slowed) and stops the sequence when the effects were cleared meanwhile. */
  async pause(ms: number): Promise<void> {
    const generation = this.generation;
    await this.waits.wait(ms * this.slow);
    if (generation !== this.generation) throw new Stopped();
  }

  private add(element: HTMLElement, ms: number | null): HTMLElement {
    this.host()?.root.append(element);
    this.elements.add(element);
    if (ms !== null)
      this.waits.after(ms * this.slow, () => {
        element.remove();
        this.elements.delete(element);
      });
    return element;
  }

  private animate(element: HTMLElement, frames: Keyframe[], ms: number, easing = 'ease-out'): void {
    element.animate(frames, { duration: ms * this.slow, easing, fill: 'forwards' });
  }

  pop(text: string, x: number, y: number, style = '', ms = 420): void {
    if (reducedMotion()) return;
    const pop = this.add(el('div', `dfx dfx-pop ${style}`.trim(), text), ms + 380);
    this.animate(
      pop,
      [
        { transform: place(x, y, 'scale(.3)'), opacity: 0 },
        { transform: place(x, y, 'scale(1.15)'), opacity: 1, offset: 0.25 },
        { transform: place(x, y, 'scale(1)'), opacity: 1, offset: 0.45 },
        { transform: place(x, y, 'scale(1)'), opacity: 1, offset: 0.8 },
        { transform: place(x, y, 'scale(1.05)'), opacity: 0 },
      ],
      ms + 380,
    );
  }

  /** A caption that stays readable for `ms` even under reduced motion. */
  caption(text: string, x: number, y: number, ms: number): void {
    const cap = this.add(el('div', 'dfx dfx-pop cap', text), ms);
    cap.style.transform = place(x, y);
  }

  async countdown(theme: DuelTheme['id'], words: readonly string[], me: OverlayView, rival: OverlayView): Promise<void> {
    const top = Math.min(me.rect().y, rival.rect().y);
    const mid = (centre(me).x + centre(rival).x) / 2;
    const props: HTMLElement[] = [];
    if (!reducedMotion() && (theme === 'rps' || theme === 'power')) {
      for (const view of [me, rival]) {
        const toward = view === me ? rival : me;
        const front = centre(view).x + (centre(toward).x >= centre(view).x ? 1 : -1) * view.rect().width * 0.45;
        const prop = theme === 'rps' ? this.add(el('div', 'dfx dfx-hand', '✊'), null) : this.add(el('div', 'dfx dfx-orb'), null);
        prop.dataset['x'] = String(theme === 'rps' ? centre(view).x : front);
        prop.dataset['y'] = String(theme === 'rps' ? view.rect().y - 66 : centre(view, 0.45).y);
        prop.style.transform = place(Number(prop.dataset['x']), Number(prop.dataset['y']), theme === 'power' ? 'scale(.5)' : '');
        props.push(prop);
      }
    }
    for (const [index, word] of words.entries()) {
      for (const prop of props) {
        const x = Number(prop.dataset['x']);
        const y = Number(prop.dataset['y']);
        if (theme === 'rps') this.animate(prop, [{ transform: place(x, y) }, { transform: place(x, y - 14) }, { transform: place(x, y) }], 330);
        else this.animate(prop, [{ transform: place(x, y, `scale(${0.5 + 0.13 * index})`) }, { transform: place(x, y, `scale(${0.5 + 0.13 * (index + 1)})`) }], 330);
      }
      this.pop(word, mid, top - 34, 'count', 120);
      await this.pause(330);
    }
    for (const prop of props) {
      prop.remove();
      this.elements.delete(prop);
    }
  }

  /** One side's move effect; resolves when it has played. */
  async move(theme: DuelTheme, move: DuelMove, mover: OverlayView, target: OverlayView, wins: boolean): Promise<void> {
    const from = centre(mover, 0.45);
    const to = centre(target, 0.45);
    const dir = to.x >= from.x ? 1 : -1;
    const front = { x: from.x + dir * mover.rect().width * 0.5, y: from.y };
    const kind = theme.id === 'stick' ? 'rps' : theme.id;
    if (kind === 'rps') {
      const hand = this.add(el('div', 'dfx dfx-hand', theme.moves[move].emoji), 1320);
      const above = { x: from.x, y: mover.rect().y - 30 };
      this.animate(hand, [{ transform: place(above.x, above.y, 'scale(.2)') }, { transform: place(above.x, above.y, 'scale(1.45)'), offset: 0.6 }, { transform: place(above.x, above.y, 'scale(1.1)') }], 420);
      await this.pause(420);
      if (wins) {
        const at = (t: number) => ({ x: above.x + (to.x - above.x) * t, y: above.y + (to.y - above.y) * t });
        const far = at(0.75);
        const back = at(0.55);
        this.animate(hand, [{ transform: place(above.x, above.y, 'scale(1.1)') }, { transform: place(far.x, far.y, `scale(1.1) rotate(${30 * dir}deg)`), offset: 0.6 }, { transform: place(back.x, back.y, 'scale(1.1)') }], 520, 'cubic-bezier(.5,0,.6,1.4)');
        await this.pause(520);
      }
      return this.pause(380);
    }
    if (move === 'throw' && kind === 'power') {
      const orb = this.add(el('div', 'dfx dfx-orb'), 1000);
      this.animate(orb, [{ transform: place(front.x, front.y, 'scale(.3)') }, { transform: place(front.x, front.y, 'scale(1.1)') }], 320);
      await this.pause(320);
      const stop = { x: to.x - dir * target.rect().width * 0.45, y: to.y };
      const flight = [{ transform: place(front.x, front.y, 'scale(1.1)') }, { transform: place(stop.x, stop.y, 'scale(1.1)') }];
      this.animate(orb, flight, 460, 'cubic-bezier(.3,0,.8,.6)');
      for (const [opacity, lag] of [[0.55, 45], [0.3, 90]] as const) {
        const trail = this.add(el('div', 'dfx dfx-orb'), 460 + lag);
        trail.style.opacity = String(opacity);
        trail.animate(flight, { duration: 460 * this.slow, delay: lag * this.slow, easing: 'cubic-bezier(.3,0,.8,.6)', fill: 'both' });
      }
      await this.pause(460);
      this.animate(orb, [{ transform: place(stop.x, stop.y, 'scale(1.1)'), opacity: 1 }, { transform: place(stop.x, stop.y, 'scale(2.2)'), opacity: 0 }], 220);
      return this.pause(220);
    }
    if (move === 'throw') {
      const ball = this.add(el('div', 'dfx dfx-ball'), 700);
      const lift = Math.max(70, 0.4 * Math.abs(to.x - from.x));
      const apex = { x: (front.x + to.x) / 2, y: Math.min(front.y, to.y) - lift };
      this.animate(ball, [front, apex, to].map((p, i) => ({ transform: place(p.x, p.y, `rotate(${200 * i}deg)`) })), 700, 'linear');
      await this.pause(700);
      for (let i = 0; i < 7; i++) {
        const flake = this.add(el('div', 'dfx dfx-flake'), 420);
        const angle = (i / 7) * Math.PI * 2;
        this.animate(flake, [{ transform: place(to.x, to.y), opacity: 1 }, { transform: place(to.x + Math.cos(angle) * 34, to.y + Math.sin(angle) * 34), opacity: 0 }], 420);
      }
      return this.pause(420);
    }
    if (move === 'shield') {
      const shield = kind === 'power' ? this.add(el('div', 'dfx dfx-vortex'), 1150) : this.add(el('div', 'dfx dfx-wall'), 1150);
      if (kind === 'power') {
        this.animate(shield, [{ transform: place(front.x, front.y, 'rotate(0deg) scale(.4)') }, { transform: place(front.x, front.y, 'rotate(540deg) scale(1)'), offset: 0.3 }, { transform: place(front.x, front.y, 'rotate(1440deg) scale(1)') }], 1150, 'linear');
      } else {
        const height = Math.max(46, 0.6 * mover.rect().height);
        const base = mover.rect().y + mover.rect().height;
        shield.style.height = `${height}px`;
        this.animate(shield, [{ transform: place(front.x, base, 'scaleY(0)') }, { transform: place(front.x, base - height / 2, 'scaleY(1)'), offset: 0.3 }, { transform: place(front.x, base - height / 2, 'scaleY(1)') }], 1150);
      }
      return this.pause(1150);
    }
    if (kind === 'power') {
      const gust = this.add(el('div', 'dfx dfx-emoji', '🌪️'), 1150);
      const r = mover.rect();
      const shift = (to.x - from.x) * 0.6;
      mover.element.animate(
        [{ transform: `translate3d(${r.x}px, ${r.y}px, 0)` }, { transform: `translate3d(${r.x + shift}px, ${r.y}px, 0) rotateY(540deg)` }, { transform: `translate3d(${r.x}px, ${r.y}px, 0) rotateY(1080deg)` }],
        { duration: 1150 * this.slow, easing: 'ease-in-out' },
      );
      this.animate(gust, [{ transform: place(from.x, from.y) }, { transform: place(from.x + shift, from.y) }, { transform: place(from.x, from.y) }], 1150);
      return this.pause(1150);
    }
    const snowman = this.add(el('div', 'dfx dfx-emoji', '⛄'), 1150);
    const land = target.rect().y + 10;
    this.animate(snowman, [{ transform: place(to.x, land - 260) }, { transform: place(to.x, land), offset: 0.5 }, { transform: place(to.x, land - 24), offset: 0.7 }, { transform: place(to.x, land) }], 1150, 'ease-in');
    return this.pause(1150);
  }

  dizzy(view: OverlayView): void {
    if (reducedMotion()) return;
    const swirl = this.add(el('div', 'dfx dfx-emoji', '💫'), 1500);
    const x = view.rect().x + view.rect().width / 2;
    const y = view.rect().y - 6;
    this.animate(swirl, [{ transform: place(x, y, 'rotate(0deg)') }, { transform: place(x, y, 'rotate(720deg)') }], 1500, 'linear');
  }

  /** A row of two hearts over a character; `lost` of them broken. */
  hearts(existing: HTMLElement | null, view: OverlayView | undefined, lost: number): HTMLElement | null {
    if (!view) {
      existing?.remove();
      return null;
    }
    const hud = existing ?? this.add(el('div', 'dfx dfx-hud'), null);
    const before = Number(hud.dataset['lost'] ?? '0');
    hud.dataset['lost'] = String(lost);
    hud.replaceChildren(
      ...[0, 1].map((index) => {
        const broken = index >= 2 - lost;
        const heart = el('i', broken ? 'lost' : '', broken ? '💔' : '❤️');
        if (broken && index >= 2 - lost && index < 2 - before && !reducedMotion()) heart.animate([{ transform: 'scale(1.6)' }, { transform: 'scale(.8)' }], { duration: 400 });
        return heart;
      }),
    );
    const r = view.rect();
    hud.style.transform = `translate(${r.x + r.width / 2}px, ${Math.max(4, r.y - 34)}px) translateX(-50%)`;
    return hud;
  }
}
