export { App } from './App';
export { onBeforeClose, installCloseHandler } from './closing';
export { installLinkHandler, isExternalLink } from './links';
