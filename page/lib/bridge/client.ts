// The typed bridge client: every call the page makes to the core and the host goes through here.
// Calls carry an id and resolve or reject with the host's message text; events arrive by topic.
import type { BridgeEvents, BridgeMethods } from './methods';
import type { Transport } from './transport';

type Params<M extends keyof BridgeMethods> = BridgeMethods[M]['params'];
type Result<M extends keyof BridgeMethods> = BridgeMethods[M]['result'];

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
  /** Runs on the answer as it is received, before any later message is handled. */
  apply?: (value: unknown) => void;
}

let transport: Transport | null = null;
let nextId = 1;
const pending = new Map<number, Pending>();
const queued: string[] = [];
const listeners = new Map<string, Set<(payload: unknown) => void>>();

function receive(text: string) {
  let message: { id?: number; result?: unknown; error?: { message: string }; topic?: string; payload?: unknown };
  try {
    message = JSON.parse(text);
  } catch {
    console.error('[bridge] unreadable message');
    return;
  }
  if (typeof message.topic === 'string') {
    for (const listener of listeners.get(message.topic) ?? []) listener(message.payload);
    return;
  }
  if (typeof message.id !== 'number') return;
  const waiting = pending.get(message.id);
  if (!waiting) return;
  pending.delete(message.id);
  if (message.error) {
    waiting.reject(new Error(message.error.message));
    return;
  }
  try {
    waiting.apply?.(message.result);
  } catch (error) {
    waiting.reject(error instanceof Error ? error : new Error(String(error)));
    return;
  }
  waiting.resolve(message.result);
}

/** Installs the transport; calls made before this are sent now, in order. */
export function installTransport(next: Transport): void {
  transport = next;
  transport.onMessage(receive);
  for (const text of queued.splice(0)) transport.send(text);
}

/** Calls a bridge method. Rejects with an Error whose message is the host's text. */
export function call<M extends keyof BridgeMethods>(
  method: M,
  ...args: Params<M> extends undefined ? [] : [Params<M>]
): Promise<Result<M>> {
  return callApplying(method, args[0]);
}

/**
 * Calls a method whose answer must take effect in its place among the host's messages: `apply`
 * runs as the answer is received. The page may handle several waiting messages in one task, and
 * a promise's continuation runs only after all of them, so a store snapshot applied there would
 * land over the events that came after it and undo them.
 */
export function callApplying<M extends keyof BridgeMethods>(
  method: M,
  params: Params<M> | undefined,
  apply?: (result: Result<M>) => void,
): Promise<Result<M>> {
  const id = nextId++;
  const text = JSON.stringify({ id, method, params: params ?? {} });
  return new Promise<Result<M>>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (v: unknown) => void, reject, apply: apply as ((v: unknown) => void) | undefined });
    if (transport) transport.send(text);
    else queued.push(text);
  });
}

/** Listens to one event topic; returns the function that stops listening. */
export function subscribe<T extends keyof BridgeEvents>(
  topic: T,
  listener: (payload: BridgeEvents[T]) => void,
): () => void {
  let set = listeners.get(topic);
  if (!set) listeners.set(topic, (set = new Set()));
  const wrapped = listener as (payload: unknown) => void;
  set.add(wrapped);
  return () => set!.delete(wrapped);
}

/** For tests: forget every pending call, queued message and listener. */
export function resetBridgeForTests(): void {
  transport = null;
  pending.clear();
  queued.length = 0;
  listeners.clear();
  nextId = 1;
}
