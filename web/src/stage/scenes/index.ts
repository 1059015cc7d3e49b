// Every scene of the stage page, registered once on the host.
import type { StageHost } from '../stage/host';
import { BirthdayDirector } from './birthday';
import { ReminderBubbles } from './reminder_bubble';
import { CountdownEvents } from './countdown_events';
import { DecorationMoments } from './decor_moments';
import { MomentOfSilence } from './silence';
import { PalVisits } from './pal_visits';
import { WeatherDirector } from './weather';
import { StickFight } from './stick_fight';
import { DuelClient } from './duel_client';

export function registerScenes(host: StageHost): void {
  host.scenes.register(new ReminderBubbles());
  host.scenes.register(new PalVisits());
  host.scenes.register(new MomentOfSilence());
  const birthday = new BirthdayDirector();
  host.birthday = birthday;
  host.scenes.register(birthday);
  host.scenes.register(new DecorationMoments());
  host.scenes.register(new CountdownEvents());
  host.scenes.register(new WeatherDirector());
  const stick = new StickFight();
  stick.attach(host);
  host.scenes.register(stick);
  const duel = new DuelClient(stick);
  duel.attach(host);
  host.scenes.register(duel);
}
