// Links that ask for a new window leave the application: a click on a "_blank" link to a web,
// "mailto:" or "tel:" address goes on as the browser's own new-window request, which the host
// catches and hands to the system's handler (that path exists only for clicks; the bridge's
// open-in-browser service takes the legal pages alone). Other "_blank" links go nowhere, and the
// window itself never navigates away from the page.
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
      if (anchor.target === '_blank' && !isExternalLink(href)) event.preventDefault();
    },
    true,
  );
}
