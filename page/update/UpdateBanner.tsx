// The update banners in the bottom-right corner: an offer, the download's percentage, or a
// failure with "Retry". Nothing shows while idle or checking. They sit above focus mode too: the
// writer started the download, and a failure must not go unseen.
//
// A banner never lies over a control: while one shows, the room it takes at the foot of the window
// is the custom property `--velnor-banner-space` on the root element, and the window's content
// (focus mode's too) ends above it.
import { useLayoutEffect, useState } from 'react';
import type { UpdateState } from './update-controller';
import { CHECK_FAILED } from './update-controller';

export const BANNER_SPACE = '--velnor-banner-space';
// The banner's distance from the window's foot (bottom-4), and as much again above it.
const MARGIN = 16;

function useReservedSpace(element: HTMLElement | null) {
  useLayoutEffect(() => {
    if (!element) return;
    const root = document.documentElement;
    const reserve = () => root.style.setProperty(BANNER_SPACE, `${element.offsetHeight + 2 * MARGIN}px`);
    reserve();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(reserve);
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      root.style.removeProperty(BANNER_SPACE);
    };
  }, [element]);
}

interface Props {
  state: UpdateState;
  onInstall: () => void;
  onDismiss: () => void;
  onRetry: () => void;
}

const frame = 'fixed bottom-4 right-4 z-[200] flex gap-3 rounded-xl px-4 py-3 text-sm text-white shadow-lg';

export function UpdateBanner({ state, onInstall, onDismiss, onRetry }: Props) {
  const [element, setElement] = useState<HTMLDivElement | null>(null);
  useReservedSpace(element);
  if (state.status === 'available') {
    return (
      <div ref={setElement} role="status" data-testid="update-banner" data-status="available" className={`${frame} items-center bg-indigo-600`}>
        <span>Velnor {state.version} is available</span>
        <button type="button" onClick={onInstall} className="font-medium underline hover:no-underline">
          Install &amp; restart
        </button>
        <button type="button" aria-label="Dismiss" onClick={onDismiss} className="opacity-70 hover:opacity-100">
          ✕
        </button>
      </div>
    );
  }
  if (state.status === 'downloading') {
    return (
      <div ref={setElement} role="status" data-testid="update-banner" data-status="downloading" className={`${frame} items-center bg-indigo-600`}>
        <span>Downloading update… {state.progress}%</span>
      </div>
    );
  }
  if (state.status === 'error') {
    return (
      <div ref={setElement} role="alert" data-testid="update-banner" data-status="error" className={`${frame} max-w-sm items-start bg-red-600`}>
        <div className="min-w-0">
          <div className="font-medium">{CHECK_FAILED}</div>
          <div className="break-all text-xs">{state.error}</div>
        </div>
        <button type="button" onClick={onRetry} className="whitespace-nowrap text-xs underline">
          Retry
        </button>
        <button type="button" aria-label="Dismiss" onClick={onDismiss} className="opacity-70 hover:opacity-100">
          ✕
        </button>
      </div>
    );
  }
  return null;
}
