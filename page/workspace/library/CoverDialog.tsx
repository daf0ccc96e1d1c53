import { BookOpen, Trash, X } from 'lucide-react';
import { useState } from 'react';
import type { Story } from '@/lib/records';
import { library } from '@/lib/stores';
import { Button, Modal, reportFailure } from '@/ui';
import { chooseCover } from './cover';

/** The story's cover: a large preview, upload or change it, remove it. */
export function CoverDialog({ story, open, onClose }: { story: Story; open: boolean; onClose: () => void }) {
  const [uploading, setUploading] = useState(false);
  const cover = story.cover_image;

  async function upload() {
    try {
      // "Uploading…" only while the picked file is read, not while the open dialog is up.
      await chooseCover(story.id, () => setUploading(true));
    } catch (error) {
      console.error('[library]', (error as Error).message);
    } finally {
      setUploading(false);
    }
  }

  return (
    <Modal
      open={open}
      onClose={onClose}
      width={560}
      label="Cover image"
      backdropClassName="bg-black/60 backdrop-blur-sm"
      panelClassName="p-6"
    >
      <div data-testid="cover-dialog">
        <div className="mb-4 flex items-center gap-3">
          <h2 className="min-w-0 flex-1 truncate text-lg font-semibold">{story.title}</h2>
          {cover && (
            <button
              type="button"
              title="Remove cover"
              aria-label="Remove cover"
              onClick={() => library.updateStory(story.id, { cover_image: null }).catch(reportFailure('Removing the cover'))}
              className="rounded-md p-1.5 text-gray-400 transition-colors hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10 dark:hover:text-red-400"
            >
              <Trash size={17} />
            </button>
          )}
          <button
            type="button"
            title="Close"
            aria-label="Close"
            onClick={onClose}
            className="rounded-md p-1.5 text-gray-400 transition-colors hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200"
          >
            <X size={18} />
          </button>
        </div>
        <div className="mx-auto mb-5 h-[432px] w-[288px] overflow-hidden rounded-lg shadow-md ring-1 ring-black/5 dark:ring-white/10">
          {cover ? (
            <img src={cover} alt={`Cover of ${story.title}`} className="h-full w-full object-cover" />
          ) : (
            <div className="cover-placeholder flex h-full w-full flex-col items-center justify-center gap-3 bg-gradient-to-br from-indigo-50 to-indigo-100 text-indigo-300 dark:from-indigo-950/60 dark:to-indigo-900/40 dark:text-indigo-400/60">
              <BookOpen size={64} strokeWidth={1.25} />
              <span className="text-sm font-medium text-indigo-600 dark:text-indigo-300">No cover image</span>
            </div>
          )}
        </div>
        <Button variant="primary" className="w-full" onClick={upload} disabled={uploading}>
          {uploading ? 'Uploading…' : cover ? 'Change cover' : 'Upload cover image'}
        </Button>
      </div>
    </Modal>
  );
}
