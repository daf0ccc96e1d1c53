export { ShortcutsPanel } from './ShortcutsPanel';
export { KeyCap } from './KeyCap';
export { SHORTCUT_GROUPS } from './shortcuts';
export type { Shortcut, ShortcutGroup } from './shortcuts';
