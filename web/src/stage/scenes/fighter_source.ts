// The source of a stick fighter: the built-in catalogue's character of exactly that slug, so a
// fight never brings on a stand-in.
import type { StageHost } from '../stage/host';
import type { OverlaySource } from '../stage/types';

export async function fighterSource(host: StageHost, slug: string): Promise<OverlaySource | null> {
  const builtin = await host.visitorSource(slug).catch(() => null);
  return builtin?.slug === slug ? builtin : null;
}
