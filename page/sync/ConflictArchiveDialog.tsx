// "Conflict archive" from the account menu: the versions not chosen in conflicts on records
// other than scenes (a scene's goes to its version history), kept on this device for 90 days.
// The list names each by kind, title and time; one opened shows both versions, each copyable.
import { ArrowLeft, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { ArchivedConflict, ArchivedConflictSummary } from '@/lib/records';
import { sync } from '@/lib/stores';
import { Button, Modal, Spinner } from '@/ui';
import { archivedAtText, versionText } from './archive-text';
import { copyText } from './copy-text';
import { failureText } from './sign-in-state';

function VersionColumn({ heading, text, testId }: { heading: string; text: string; testId: string }) {
  const [copied, setCopied] = useState(false);
  return (
    <section className="flex min-w-0 flex-1 flex-col gap-2" data-testid={testId}>
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold text-gray-800 dark:text-gray-100">{heading}</h3>
        <Button
          size="sm"
          variant="secondary"
          onClick={() => {
            void copyText(text).then(setCopied);
          }}
          aria-label={`Copy ${heading.toLowerCase()}`}
          data-testid={`${testId}-copy`}
        >
          <Copy size={14} />
          {copied ? 'Copied' : 'Copy'}
        </Button>
      </div>
      <pre
        className="max-h-80 overflow-auto whitespace-pre-wrap break-words rounded-lg border border-gray-200 bg-gray-50 p-3 font-sans text-sm text-gray-800 dark:border-gray-700 dark:bg-gray-900 dark:text-gray-100"
        tabIndex={0}
        data-testid={`${testId}-text`}
      >
        {text}
      </pre>
    </section>
  );
}

export function ConflictArchiveDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [entries, setEntries] = useState<ArchivedConflictSummary[] | null>(null);
  const [opened, setOpened] = useState<ArchivedConflict | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    if (!open) return;
    let live = true;
    setEntries(null);
    setOpened(null);
    setError('');
    sync.conflictArchive().then(
      (list) => live && setEntries(list),
      (failure) => live && setError(failureText(failure, 'Could not read the archive.')),
    );
    return () => {
      live = false;
    };
  }, [open]);

  function openEntry(id: string) {
    setError('');
    sync.conflictArchiveEntry(id).then(setOpened, (failure) => setError(failureText(failure, 'Could not read that entry.')));
  }

  return (
    <Modal open={open} onClose={onClose} title={opened ? `${opened.kind.charAt(0).toUpperCase()}${opened.kind.slice(1)}: ${opened.title || 'Untitled'}` : 'Conflict archive'} width={opened ? 880 : 560}>
      {error && (
        <p className="mb-3 text-sm text-red-600 dark:text-red-400" role="alert" data-testid="archive-error">
          {error}
        </p>
      )}
      {opened ? (
        <div className="space-y-4" data-testid="archive-entry">
          <button
            type="button"
            onClick={() => setOpened(null)}
            className="flex items-center gap-1 text-sm text-indigo-600 hover:underline dark:text-indigo-400"
            data-testid="archive-back"
          >
            <ArrowLeft size={14} /> All archived conflicts
          </button>
          <p className="text-xs text-gray-500 dark:text-gray-400">Archived {archivedAtText(opened.archivedAt)}</p>
          <div className="flex flex-col gap-4 sm:flex-row">
            <VersionColumn heading="This device's version" text={versionText(opened.localVersion)} testId="archive-local" />
            <VersionColumn heading="Other device's version" text={versionText(opened.cloudVersion)} testId="archive-cloud" />
          </div>
        </div>
      ) : entries === null ? (
        !error && (
          <div className="flex justify-center py-6">
            <Spinner />
          </div>
        )
      ) : entries.length === 0 ? (
        <p className="text-sm text-gray-600 dark:text-gray-300" data-testid="archive-empty">
          No conflicts are archived on this device. The version not chosen in a conflict is kept here for 90 days (a scene's goes to its version history).
        </p>
      ) : (
        <ul className="divide-y divide-gray-100 dark:divide-gray-700" data-testid="archive-list">
          {entries.map((entry) => (
            <li key={entry.id}>
              <button
                type="button"
                onClick={() => openEntry(entry.id)}
                className="flex w-full items-baseline gap-3 px-2 py-2.5 text-left hover:bg-gray-50 dark:hover:bg-gray-700/50"
                data-testid="archive-item"
              >
                <span className="w-20 shrink-0 text-xs uppercase tracking-wide text-gray-500 dark:text-gray-400">{entry.kind}</span>
                <span className="min-w-0 flex-1 truncate text-sm font-medium text-gray-900 dark:text-gray-100">{entry.title || 'Untitled'}</span>
                <span className="shrink-0 text-xs text-gray-500 dark:text-gray-400">{archivedAtText(entry.archivedAt)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
