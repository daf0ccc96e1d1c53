import { FileUp } from 'lucide-react';
import { useState } from 'react';
import { alertMessage, Button } from '@/ui';
import { importFailedMessage, importManuscript } from './import';

/**
 * "Import…" beside "New": busy from the moment a file is picked until the core has written the
 * story (a long manuscript takes a moment); then the new story opens and the summary shows over it,
 * or the reason the file was refused shows in the library. The new story's card comes with the
 * library's own event.
 */
export function ImportButton({ onImported }: { onImported: (storyId: string) => void }) {
  const [busy, setBusy] = useState(false);

  async function run() {
    let message: string;
    try {
      const imported = await importManuscript(() => setBusy(true));
      if (!imported) return;
      message = imported.message;
      onImported(imported.storyId);
    } catch (error) {
      console.error('[import]', error instanceof Error ? error.message : error);
      message = importFailedMessage(error);
    } finally {
      setBusy(false);
    }
    await alertMessage(message).catch(() => null);
  }

  return (
    <Button
      variant="secondary"
      size="sm"
      loading={busy}
      aria-busy={busy}
      onClick={run}
      title="Import a manuscript (.docx, .odt, .md, .txt) as a new story"
      data-testid="import-story"
    >
      {!busy && <FileUp size={14} strokeWidth={2.25} />}
      {busy ? 'Importing…' : 'Import…'}
    </Button>
  );
}
