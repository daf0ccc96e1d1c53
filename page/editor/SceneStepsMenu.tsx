// The toolbar's scene menu: split the scene at the caret, merge it with the next one.
import { Combine, Scissors, Split } from 'lucide-react';
import { useRef, useState } from 'react';
import { Menu, MenuItem } from '@/ui';

export interface SceneSteps {
  split(): void;
  merge(): void;
  /** Undo's first try: a split or merge of the open scene; false when there is none to undo. */
  undo(): boolean;
}

export function SceneStepsMenu({ steps }: { steps: SceneSteps }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };
  return (
    <div className="relative">
      <button
        ref={button}
        type="button"
        title="Split or merge scenes"
        aria-label="Split or merge scenes"
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="scene-steps-button"
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setOpen((shown) => !shown)}
        className="inline-flex h-8 w-8 items-center justify-center rounded-md text-gray-500 transition-colors hover:bg-gray-100 hover:text-gray-800 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-100"
      >
        <Split size={16} strokeWidth={2} aria-hidden />
      </button>
      <Menu open={open} onClose={() => setOpen(false)} ignore={button} className="right-0 top-9 w-64">
        <MenuItem icon={<Scissors size={14} aria-hidden />} data-testid="split-scene" onMouseDown={(e) => e.preventDefault()} onClick={choose(steps.split)}>
          <span className="flex-1">Split scene at cursor</span>
          <kbd className="text-xs text-gray-400">Ctrl+Shift+Enter</kbd>
        </MenuItem>
        <MenuItem icon={<Combine size={14} aria-hidden />} data-testid="merge-scene" onMouseDown={(e) => e.preventDefault()} onClick={choose(steps.merge)}>
          <span className="flex-1">Merge with next scene</span>
          <kbd className="text-xs text-gray-400">Ctrl+Shift+M</kbd>
        </MenuItem>
      </Menu>
    </div>
  );
}
