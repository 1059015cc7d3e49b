// What an interactive character does, read from its definition, in the order the detail sheet
// lists it.
import type { CharacterDefinition } from '../../shared/definitions';

interface Behavior {
  type?: string;
  enabled?: boolean;
  params?: { targetTag?: string };
}

export function petAbilities(definition: CharacterDefinition | null | undefined): string[] {
  if (!definition) return [];
  const behaviors = ((definition.behaviors ?? []) as Behavior[]).filter((behavior) => behavior.enabled !== false);
  const has = (type: string) => behaviors.some((behavior) => behavior.type === type);
  const triggers = new Set(((definition.triggers ?? []) as { on?: string }[]).map((trigger) => trigger.on));
  const abilities: string[] = [];
  if (has('random_walk')) abilities.push('walks');
  if (has('wander')) abilities.push('wanders');
  if (has('mouse_follow')) abilities.push('follows');
  if (has('screen_bounce')) abilities.push('bounces');
  if (has('edge_sit')) abilities.push('edgeSit');
  if (has('gravity') && (has('random_walk') || has('wander'))) abilities.push('windows');
  const chase = behaviors.find((behavior) => behavior.type === 'chase');
  if (chase) abilities.push(/butterfl|kelebek/i.test(chase.params?.targetTag ?? '') ? 'chaseButterflies' : 'chase');
  if (has('flee')) abilities.push('flee');
  if (triggers.has('meet')) abilities.push('meet');
  if (definition.states['sleep'] && (triggers.has('idle') || triggers.has('time_of_day'))) abilities.push('sleeps');
  if (triggers.has('click') || triggers.has('double_click')) abilities.push('clicks');
  if (triggers.has('mouse_near')) abilities.push('notices');
  if (triggers.has('drag_start')) abilities.push('drag');
  return abilities;
}

export function isInteractive(definition: CharacterDefinition | null | undefined): boolean {
  if (!definition) return false;
  return (definition.behaviors ?? []).length > 0 || Object.keys(definition.states).length > 1;
}

export function joinList(items: string[], language: string): string {
  try {
    return new Intl.ListFormat(language === 'tr' ? 'tr' : 'en-US', { type: 'conjunction' }).format(items);
  } catch {
    return items.join(', ');
  }
}
