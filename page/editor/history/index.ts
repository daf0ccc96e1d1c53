// Version history of the open scene: its own module, so the toolbar may load it when first used.
export { VersionHistoryButton, RESTORE_QUESTION } from './VersionHistoryButton';
export type { VersionHistoryButtonProps } from './VersionHistoryButton';
export { formatRelativeAge } from './relative-age';
