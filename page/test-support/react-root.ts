// A React root for component tests: a fresh element in the document before each test, unmounted
// and removed after it. Call once at the top of a file (or a describe block) and read `root` and
// `host` from the returned object inside the tests.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface TestRoot {
  readonly root: Root;
  readonly host: HTMLDivElement;
}

export function rootPerTest(): TestRoot {
  let root: Root | null = null;
  let host: HTMLDivElement | null = null;
  beforeEach(() => {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root?.unmount());
    host?.remove();
    root = host = null;
  });
  return {
    get root() {
      if (!root) throw new Error('the root exists only while a test runs');
      return root;
    },
    get host() {
      if (!host) throw new Error('the root exists only while a test runs');
      return host;
    },
  };
}
