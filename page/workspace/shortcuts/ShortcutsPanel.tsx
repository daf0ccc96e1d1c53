import { Modal } from '@/ui';
import { KeyCap } from './KeyCap';
import { SHORTCUT_GROUPS } from './shortcuts';

/** The Keyboard Shortcuts dialog, opened and closed with "?" from anywhere but a text field. */
export function ShortcutsPanel({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal open={open} onClose={onClose} title="Keyboard Shortcuts">
      <div className="space-y-5" data-testid="shortcuts-panel">
        {SHORTCUT_GROUPS.map((group) => (
          <section key={group.name}>
            <h3 className="mb-2 text-[11px] font-semibold uppercase tracking-wider text-gray-400 dark:text-gray-500">
              {group.name}
            </h3>
            <ul className="divide-y divide-gray-100 dark:divide-gray-700/60">
              {group.shortcuts.map((shortcut) => (
                <li key={shortcut.description} className="flex items-center justify-between py-1.5">
                  <span className="text-sm text-gray-700 dark:text-gray-300">{shortcut.description}</span>
                  <span className="flex items-center gap-1">
                    {shortcut.keys.map((key) => (
                      <KeyCap key={key}>{key}</KeyCap>
                    ))}
                  </span>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </Modal>
  );
}
