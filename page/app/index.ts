export { App } from './App';
export { onBeforeClose, installCloseHandler, putBackRecovered } from './closing';
export type { CloseHook } from './closing';
export { installLinkHandler, isExternalLink } from './links';
