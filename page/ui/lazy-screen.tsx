// Screens that the library's first paint does not need are compiled into chunks of their own and
// loaded the first time they are shown. A screen is declared once with `lazyScreen` and then
// used as any component; mount it only while it is shown (`{open && <Screen … />}`), since
// mounting it is what loads its chunk. While the chunk loads nothing is drawn in its place.
import { Suspense, createElement, lazy, type ComponentType } from 'react';

export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = lazy(async () => ({ default: (await load()) as ComponentType<object> }));
  return function LazyScreen(props: P) {
    return <Suspense fallback={null}>{createElement(Loaded, props)}</Suspense>;
  };
}
