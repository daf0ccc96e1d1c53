export { App } from './App';
export { installCloseHandler, putBackRecovered } from './closing';
export { installLinkHandler, isExternalLink } from './links';
