// The scene details panel: its own module, so the editor may load it when first shown.
export { SceneDetailsPanel } from './SceneDetailsPanel';
