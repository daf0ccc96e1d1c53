export interface Shortcut {
  keys: string[];
  description: string;
}

export interface ShortcutGroup {
  name: string;
  shortcuts: Shortcut[];
}

/** What the Keyboard Shortcuts dialog lists. */
export const SHORTCUT_GROUPS: ShortcutGroup[] = [
  {
    name: 'Editor',
    shortcuts: [
      { keys: ['Ctrl', 'B'], description: 'Bold' },
      { keys: ['Ctrl', 'I'], description: 'Italic' },
      { keys: ['Ctrl', 'U'], description: 'Underline' },
      { keys: ['Ctrl', 'Z'], description: 'Undo' },
      { keys: ['Ctrl', 'Y'], description: 'Redo' },
      { keys: ['Ctrl', 'F'], description: 'Find in scene' },
      { keys: ['Ctrl', 'H'], description: 'Find & Replace' },
      { keys: ['Ctrl', 'Shift', 'D'], description: 'Right to left or left to right' },
      { keys: ['Alt', 'Enter'], description: 'Grammar finding at the caret' },
      { keys: ['Ctrl', 'Shift', 'Enter'], description: 'Split scene at cursor' },
      { keys: ['Ctrl', 'Shift', 'M'], description: 'Merge with next scene' },
    ],
  },
  {
    name: 'View',
    shortcuts: [
      { keys: ['F11'], description: 'Toggle Focus mode' },
      { keys: ['Ctrl', 'Shift', 'F'], description: 'Document search' },
      { keys: ['Ctrl', 'Shift', 'T'], description: 'Toggle Typewriter mode' },
      { keys: ['Ctrl', 'Shift', 'G'], description: 'Start or end a goal session' },
      { keys: ['?'], description: 'Show keyboard shortcuts' },
    ],
  },
];
