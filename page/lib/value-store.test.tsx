import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { rootPerTest } from '@/test-support/react-root';
import { createValueStore, useValueStore, type ValueStore } from './value-store';

const view = rootPerTest();

describe('createValueStore', () => {
  const same = { n: 1 };
  it.each([
    ['a new value', 1, 2, 1],
    ['the same number', 1, 1, 0],
    ['the very same object', same, same, 0],
    ['an equal but new object', same, { n: 1 }, 1],
    ['null after a value', 'x', null, 1],
  ])('tells its listeners of %s only when the value differs', (_case, initial, next, calls) => {
    const store = createValueStore<unknown>(initial);
    const seen: unknown[] = [];
    store.subscribe(() => seen.push(store.get()));
    store.set(next);
    expect(store.get()).toBe(next);
    expect(seen).toEqual(Array(calls).fill(next));
  });

  it('stops telling a listener once it unsubscribed, even one that does so while being told', () => {
    const store = createValueStore(0);
    const first = vi.fn(() => stopFirst());
    const stopFirst = store.subscribe(first);
    const second = vi.fn();
    store.subscribe(second);
    const third = vi.fn();
    const stopThird = store.subscribe(third);
    store.set(1);
    stopThird();
    store.set(2);
    expect([first, second, third].map((l) => l.mock.calls.length)).toEqual([1, 2, 1]);
  });
});

describe('useValueStore', () => {
  type Pair = { a: number; b: number };
  function Whole({ store }: { store: ValueStore<Pair> }) {
    const { a, b } = useValueStore(store);
    return <span>{`${a}/${b}`}</span>;
  }
  function Part({ store }: { store: ValueStore<Pair> }) {
    return <span>{useValueStore(store, (v) => v.b)}</span>;
  }

  it('redraws a component with the value, or the part it selects, as it changes', () => {
    const store = createValueStore<Pair>({ a: 1, b: 2 });
    act(() => view.root.render(<><Whole store={store} /><Part store={store} /></>));
    expect(view.host.textContent).toBe('1/22');
    act(() => store.set({ a: 3, b: 5 }));
    expect(view.host.textContent).toBe('3/55');
  });
});
