// Find and replace in the open scene: its own module, so the editor may load it when first opened.
export { FindPanel } from './FindPanel';
export type { FindPanelProps } from './FindPanel';
