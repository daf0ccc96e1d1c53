// Long screens (a thousand cards) make only what is near the visible part of their scrolling
// box; the rest stand as empty blocks of the height they last had, made when scrolled near.
import { useCallback, useEffect, useRef, useState } from 'react';

export interface NearScreen {
  /** Keys of the followed elements near the visible part of the box. */
  near: Set<string>;
  /** Follows `el` under `key` (null stops); called again for a followed one, makes it near at once. */
  observe: (el: Element | null, key: string) => void;
  /** The height each followed element had when last seen leaving the near area. */
  heights: Map<string, number>;
}

/**
 * The followed elements within `margin` (a root margin, "1200px 0px") of `root`'s visible part.
 * `initial` are near before the first measurement: what an opened screen shows at its top.
 * Without IntersectionObserver (a test's simulated page) every key passed to `everyKey` is near.
 */
export function useNearScreen(root: Element | null, margin: string, initial: string[], everyKey: string[]): NearScreen {
  const watching = typeof IntersectionObserver !== 'undefined';
  const [near, setNear] = useState<Set<string>>(() => new Set(watching ? initial : everyKey));
  const elements = useRef(new Map<Element, string>());
  const heights = useRef(new Map<string, number>());
  const observer = useRef<IntersectionObserver | null>(null);

  useEffect(() => {
    if (watching) return;
    // Keys added later (a new chapter) are near as well.
    setNear((was) => (everyKey.every((k) => was.has(k)) ? was : new Set([...was, ...everyKey])));
  }, [watching, everyKey]);

  useEffect(() => {
    if (!root || !watching) return;
    const io = new IntersectionObserver(
      (entries) =>
        setNear((was) => {
          const next = new Set(was);
          for (const entry of entries) {
            const key = elements.current.get(entry.target);
            if (key === undefined) continue;
            if (entry.isIntersecting) next.add(key);
            else {
              heights.current.set(key, entry.boundingClientRect.height);
              next.delete(key);
            }
          }
          return next.size === was.size && [...next].every((k) => was.has(k)) ? was : next;
        }),
      { root, rootMargin: margin },
    );
    observer.current = io;
    for (const el of elements.current.keys()) io.observe(el);
    return () => {
      io.disconnect();
      observer.current = null;
    };
  }, [root, margin, watching]);

  const observe = useCallback((el: Element | null, key: string) => {
    for (const [known, k] of elements.current) {
      if (k === key && known !== el) {
        elements.current.delete(known);
        observer.current?.unobserve(known);
      }
    }
    if (!el) return;
    if (elements.current.has(el)) {
      setNear((was) => (was.has(key) ? was : new Set(was).add(key)));
      return;
    }
    elements.current.set(el, key);
    observer.current?.observe(el);
  }, []);

  return { near, observe, heights: heights.current };
}
