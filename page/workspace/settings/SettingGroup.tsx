import type { ReactNode } from 'react';

/** One setting: its label on top (12 px, medium, grey), the control below, 16 px after it. */
export function SettingGroup({ label, htmlFor, children }: { label: ReactNode; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="mb-4 last:mb-0">
      <label htmlFor={htmlFor} className="mb-1.5 block text-xs font-medium text-gray-500 dark:text-gray-400">
        {label}
      </label>
      {children}
    </div>
  );
}
