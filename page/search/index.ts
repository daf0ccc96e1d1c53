// The cross-scene search dialog: its own module, so the root may load it when first shown.
export { SceneSearchDialog } from './SceneSearchDialog';
export type { SceneSearchDialogProps } from './SceneSearchDialog';
