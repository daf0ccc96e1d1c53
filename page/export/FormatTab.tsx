import type { Story } from '@/lib/records';
import { Button } from '@/ui';
import { startExport, useExportDialog } from './dialog-state';
import { exportFormats, type ExportFormat } from './formats';

/** One row per format; story formats wait for an open story, the backup never does. */
export function FormatTab({ story }: { story: Story | null }) {
  const { running } = useExportDialog();
  return (
    <div className="space-y-2" data-testid="export-formats">
      {exportFormats.map((format) => (
        <FormatRow
          key={format.id}
          format={format}
          running={running.includes(format.id)}
          disabled={format.needsStory && !story}
          onExport={() => void startExport(format, story)}
        />
      ))}
      {!story && (
        <p className="pt-2 text-center text-xs text-gray-400 dark:text-gray-500" data-testid="export-needs-story">
          Open a story to enable story exports.
        </p>
      )}
    </div>
  );
}

function FormatRow({
  format,
  running,
  disabled,
  onExport,
}: {
  format: ExportFormat;
  running: boolean;
  disabled: boolean;
  onExport: () => void;
}) {
  const Icon = format.icon;
  return (
    <div
      className="flex items-center gap-3 rounded-lg border border-gray-200 p-3 dark:border-gray-700"
      data-testid={`export-row-${format.id}`}
    >
      <Icon size={18} className="shrink-0 text-indigo-600 dark:text-indigo-400" aria-hidden="true" />
      <div className="min-w-0 flex-1">
        <div className="text-sm font-medium text-gray-900 dark:text-gray-100">{format.label}</div>
        <div className="text-xs text-gray-500 dark:text-gray-400">{format.description}</div>
      </div>
      <Button
        variant="ghost"
        size="sm"
        loading={running}
        disabled={disabled}
        onClick={onExport}
        aria-label={`Export ${format.label}`}
      >
        Export
      </Button>
    </div>
  );
}
