// A transport for page tests: records every call, answers from a table, emits events on demand,
// and can hold subscriptions open to show what happens while they are still being set up.
import type {
  FileDialogOptions,
  FileDropEvent,
  InvokeBody,
  InvokeOptions,
  EventHandler,
  Transport,
  Unlisten,
} from '../../src/bridge/transport';
import { TRANSPORT_GLOBAL } from '../../src/bridge/transport';

export interface RecordedCall {
  command: string;
  body: InvokeBody;
  headers?: Record<string, string>;
}

type Answer = (body: InvokeBody) => unknown;

export class FakeTransport implements Transport {
  readonly calls: RecordedCall[] = [];
  readonly dialogs: FileDialogOptions[] = [];
  private answers = new Map<string, Answer>();
  private listeners = new Map<string, Set<EventHandler>>();
  private dropHandlers = new Set<(event: FileDropEvent) => void>();
  private held: (() => void)[] = [];
  holdSubscriptions = false;
  dialogResult: string | string[] | null = null;
  /** When set, the dialog fails to open with this text. */
  dialogError: string | null = null;

  /** Answers the command with a value, or with what the function returns (a throw rejects). */
  answer(command: string, value: unknown): this {
    this.answers.set(command, typeof value === 'function' ? (value as Answer) : () => value);
    return this;
  }

  fail(command: string, text: string): this {
    this.answers.set(command, () => {
      throw new Error(text);
    });
    return this;
  }

  async invoke(command: string, body: InvokeBody, options?: InvokeOptions): Promise<unknown> {
    this.calls.push(options?.headers ? { command, body, headers: options.headers } : { command, body });
    const answer = this.answers.get(command);
    return answer ? answer(body) : null;
  }

  callsOf(command: string): RecordedCall[] {
    return this.calls.filter((call) => call.command === command);
  }

  listen(event: string, handler: EventHandler): Promise<Unlisten> {
    return this.subscribe(() => {
      const set = this.listeners.get(event) ?? new Set();
      this.listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    });
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload, false);
  }

  /** An event the native side waits on: whether a listener took it, as the native transport tells. */
  deliver(event: string, payload: unknown): boolean {
    let took = false;
    for (const handler of [...(this.listeners.get(event) ?? [])]) {
      if (handler(payload, true) !== false) took = true;
    }
    return took;
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  async openFileDialog(options: FileDialogOptions): Promise<string | string[] | null> {
    this.dialogs.push(options);
    if (this.dialogError !== null) throw new Error(this.dialogError);
    return this.dialogResult;
  }

  onFileDrop(handler: (event: FileDropEvent) => void): Promise<Unlisten> {
    return this.subscribe(() => {
      this.dropHandlers.add(handler);
      return () => this.dropHandlers.delete(handler);
    });
  }

  drop(event: FileDropEvent): void {
    for (const handler of [...this.dropHandlers]) handler(event);
  }

  dropHandlerCount(): number {
    return this.dropHandlers.size;
  }

  /** Completes the subscriptions held back while `holdSubscriptions` was set. */
  releaseSubscriptions(): void {
    const held = this.held;
    this.held = [];
    for (const release of held) release();
  }

  private subscribe(add: () => () => void): Promise<Unlisten> {
    const make = (): Unlisten => {
      const remove = add();
      return () => void remove();
    };
    if (!this.holdSubscriptions) return Promise.resolve(make());
    return new Promise((resolve) => this.held.push(() => resolve(make())));
  }
}

/** Installs a fresh fake where the native side would inject its transport. */
export function installFakeTransport(): FakeTransport {
  const fake = new FakeTransport();
  (globalThis as Record<string, unknown>)[TRANSPORT_GLOBAL] = fake;
  return fake;
}

export function removeTransport(): void {
  delete (globalThis as Record<string, unknown>)[TRANSPORT_GLOBAL];
}
