// Links that ask for a new window leave the application: web, "mailto:" and "tel:" addresses go
// to the system's handler, and the window itself never navigates away from the page.
import { call } from '../lib/bridge';

const EXTERNAL = /^(https?:\/\/[^/\s]|mailto:\S|tel:\S)/i;

export function isExternalLink(href: string): boolean {
  return EXTERNAL.test(href);
}

export function installLinkHandler(root: Document = document): void {
  root.addEventListener(
    'click',
    (event) => {
      const anchor = (event.target as Element | null)?.closest?.('a');
      if (!anchor) return;
      const href = anchor.getAttribute('href') ?? '';
      if (anchor.target === '_blank') {
        event.preventDefault();
        if (isExternalLink(href)) call('shell.openInBrowser', { url: href }).catch(() => undefined);
      }
    },
    true,
  );
}
