// Version history of the open scene: its own module, so the toolbar may load it when first used.
export { VersionHistoryButton, RESTORE_QUESTION, REMOVE_QUESTION } from './VersionHistoryButton';
export { compareVersions, sceneText } from './compare';
export type { VersionHistoryButtonProps } from './VersionHistoryButton';
export { formatRelativeAge } from './relative-age';
