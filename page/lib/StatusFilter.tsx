// A choice of one scene status to show (or all), for the boards and tables that list scenes.
import type { SceneStatusInfo } from './scene-status';

export function StatusFilter({ statuses, value, onChange }: { statuses: SceneStatusInfo[]; value: string; onChange: (id: string) => void }) {
  return (
    <label className="ml-auto flex shrink-0 items-center gap-1.5 text-xs text-gray-600 dark:text-gray-300">
      Status
      <select
        value={value}
        onChange={(event) => onChange(event.target.value)}
        data-testid="status-filter"
        className="rounded-md border border-gray-300 bg-white px-1.5 py-0.5 text-xs text-gray-800 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100"
      >
        <option value="">All</option>
        {statuses.map((s) => (
          <option key={s.id} value={s.id}>
            {s.name}
          </option>
        ))}
      </select>
    </label>
  );
}
