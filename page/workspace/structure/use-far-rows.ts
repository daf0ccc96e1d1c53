// The navigator's rows far from the visible part of its panel. A row counts as near until the
// browser has said otherwise, so a row the writer can reach is never made again under the pointer.
import { useCallback, useEffect, useRef, useState } from 'react';

export function useFarRows(root: Element | null, margin: string): { far: Set<string>; observe: (el: Element | null, key: string) => void } {
  const [far, setFar] = useState<Set<string>>(() => new Set());
  const elements = useRef(new Map<Element, string>());
  const observer = useRef<IntersectionObserver | null>(null);

  useEffect(() => {
    if (!root || typeof IntersectionObserver === 'undefined') return;
    const io = new IntersectionObserver(
      (entries) =>
        setFar((was) => {
          const next = new Set(was);
          for (const entry of entries) {
            const key = elements.current.get(entry.target);
            if (key === undefined) continue;
            if (entry.isIntersecting) next.delete(key);
            else next.add(key);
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
  }, [root, margin]);

  const observe = useCallback((el: Element | null, key: string) => {
    for (const [known, k] of elements.current) {
      if (k === key && known !== el) {
        elements.current.delete(known);
        observer.current?.unobserve(known);
      }
    }
    if (!el || elements.current.has(el)) return;
    elements.current.set(el, key);
    observer.current?.observe(el);
  }, []);

  return { far, observe };
}
