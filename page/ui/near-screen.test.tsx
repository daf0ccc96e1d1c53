// @vitest-environment jsdom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useNearScreen } from './near-screen';
import { rootPerTest } from '@/test-support/react-root';

// A stand-in observer the test drives by hand.
class FakeObserver {
  static last: FakeObserver | null = null;
  watched = new Set<Element>();
  constructor(readonly report: IntersectionObserverCallback) {
    FakeObserver.last = this;
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  tell(el: Element, isIntersecting: boolean, height = 0) {
    const entry = { target: el, isIntersecting, boundingClientRect: { height } } as unknown as IntersectionObserverEntry;
    act(() => this.report([entry], this as unknown as IntersectionObserver));
  }
}

const KEYS = ['a', 'b', 'c'];

function Rows() {
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const { near, observe, heights } = useNearScreen(root, '0px', ['a'], KEYS);
  return (
    <div ref={setRoot}>
      {KEYS.map((k) => (
        <div key={k} id={k} ref={(el) => observe(el, k)} data-near={near.has(k) || undefined} data-height={heights.get(k)} />
      ))}
      <button type="button" onClick={() => observe(document.getElementById('c'), 'c')} />
    </div>
  );
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});
const view = rootPerTest();
const nearOnes = () => [...view.host.querySelectorAll('[data-near]')].map((el) => el.id);

describe('useNearScreen', () => {
  it('follows what the observer reports, remembers the height of what leaves, and makes a followed one near on demand', () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    act(() => view.root.render(<Rows />));
    expect(nearOnes()).toEqual(['a']);
    const io = FakeObserver.last!;
    expect([...io.watched].map((el) => el.id).sort()).toEqual(KEYS);

    io.tell(view.host.querySelector('#b')!, true);
    expect(nearOnes()).toEqual(['a', 'b']);
    io.tell(view.host.querySelector('#a')!, false, 312);
    expect(nearOnes()).toEqual(['b']);
    expect(view.host.querySelector('#a')!.getAttribute('data-height')).toBe('312');

    act(() => view.host.querySelector('button')!.click());
    expect(nearOnes()).toEqual(['b', 'c']);
  });

  it('makes every key near without an observer', () => {
    act(() => view.root.render(<Rows />));
    expect(nearOnes()).toEqual(KEYS);
  });
});
