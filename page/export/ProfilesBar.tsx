import { Pencil, Save, Trash2 } from 'lucide-react';
import type { ExportSettings } from '@/lib/records';
import { useSettings } from '@/lib/stores';
import { IconButton } from '@/ui';
import { deleteProfile, matchingProfile, pickProfile, renameProfile, runProfileAction, saveProfileAs } from './profiles';

const UNSAVED = '';

/**
 * The saved sets of export settings: a picker showing the set the current settings match, and
 * buttons to save the current settings under a name, rename or delete the chosen set.
 */
export function ProfilesBar({ current }: { current: ExportSettings }) {
  const profiles = useSettings((s) => s.export_profiles) ?? [];
  const chosen = matchingProfile(profiles, current);
  return (
    <div className="mb-3 border-b border-gray-100 pb-3 dark:border-gray-700" data-testid="export-profiles">
      <label htmlFor="export-profile" className="mb-1.5 block text-xs font-medium text-gray-600 dark:text-gray-400">
        Saved settings
      </label>
      <div className="flex items-center gap-1">
        <select
          id="export-profile"
          value={chosen?.name ?? UNSAVED}
          onChange={(event) => event.target.value !== UNSAVED && runProfileAction(() => pickProfile(event.target.value))}
          className="block h-8 min-w-0 flex-1 cursor-pointer rounded-lg border border-gray-300 bg-white px-2 text-sm text-gray-900 focus:border-indigo-500 focus:outline-none focus:ring-2 focus:ring-indigo-500/30 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100"
        >
          <option value={UNSAVED} disabled={chosen !== undefined}>
            {profiles.length ? 'Not saved under a name' : 'None saved yet'}
          </option>
          {profiles.map((p) => (
            <option key={p.name} value={p.name}>
              {p.name}
            </option>
          ))}
        </select>
        <IconButton tooltip="Save these settings under a name" className="p-1.5" onClick={() => runProfileAction(() => saveProfileAs(current))}>
          <Save size={16} aria-hidden="true" />
        </IconButton>
        <IconButton
          tooltip="Rename the saved settings"
          className="p-1.5"
          disabled={!chosen}
          onClick={() => chosen && runProfileAction(() => renameProfile(chosen.name))}
        >
          <Pencil size={16} aria-hidden="true" />
        </IconButton>
        <IconButton
          tooltip="Delete the saved settings"
          danger
          className="p-1.5"
          disabled={!chosen}
          onClick={() => chosen && runProfileAction(() => deleteProfile(chosen.name))}
        >
          <Trash2 size={16} aria-hidden="true" />
        </IconButton>
      </div>
    </div>
  );
}
