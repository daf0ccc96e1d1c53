import { useEffect, useState } from 'react';

/**
 * A control's value while its change travels to the core and back: the control shows what the
 * writer chose at once (a dragged slider, a typed letter) until the store reports that value.
 */
export function useLiveValue<T>(stored: T): [T, (value: T) => void] {
  const [pending, setPending] = useState<{ value: T } | null>(null);
  useEffect(() => {
    if (pending && Object.is(pending.value, stored)) setPending(null);
  }, [stored, pending]);
  return [pending ? pending.value : stored, (value: T) => setPending({ value })];
}
