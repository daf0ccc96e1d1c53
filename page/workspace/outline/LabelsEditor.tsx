// The story's own scene statuses: a list to add to and remove from, stored in the story's row.
// A scene whose label is removed reads as "To do" until it is given another status.
import { Plus, Tags, X } from 'lucide-react';
import { useRef, useState } from 'react';
import type { Story } from '@/lib/records';
import { storyLabels, type SceneStatusInfo } from '@/lib/scene-status';
import { SceneStatusDot } from '@/lib/SceneStatusDot';
import { library } from '@/lib/stores';
import { reportFailure } from '@/ui';

function store(story: Story, labels: SceneStatusInfo[]) {
  library.updateStory(story.id, { scene_labels: JSON.stringify(labels) }).catch(reportFailure('Saving the labels'));
}

export function LabelsEditor({ story }: { story: Story }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const [colour, setColour] = useState('#8b5cf6');
  const button = useRef<HTMLButtonElement>(null);
  const labels = storyLabels(story);
  const add = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    store(story, [...labels, { id: `label-${Date.now().toString(36)}`, name: trimmed, colour }]);
    setName('');
  };
  return (
    <div className="relative shrink-0">
      <button
        ref={button}
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        data-testid="labels-button"
        className="flex items-center gap-1 rounded-md px-2 py-1 text-xs text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-800"
      >
        <Tags size={13} aria-hidden /> Labels
      </button>
      {open && (
      <div
        role="dialog"
        aria-label="Scene labels"
        onKeyDown={(e) => {
          if (e.key !== 'Escape') return;
          setOpen(false);
          button.current?.focus();
        }}
        className="absolute right-0 top-8 z-30 w-64 rounded-lg border border-gray-200 bg-white p-2 shadow-lg dark:border-gray-700 dark:bg-gray-800"
      >
        <p className="mb-1.5 text-[11px] font-semibold uppercase tracking-wider text-gray-500 dark:text-gray-400">Your scene statuses</p>
        {labels.length === 0 && <p className="mb-2 text-xs text-gray-500 dark:text-gray-400">None yet.</p>}
        <ul className="mb-2 space-y-1">
          {labels.map((l) => (
            <li key={l.id} className="flex items-center gap-2 text-sm text-gray-800 dark:text-gray-100">
              <SceneStatusDot status={l} decorative />
              <span className="flex-1 truncate">{l.name}</span>
              <button type="button" aria-label={`Remove ${l.name}`} onClick={() => store(story, labels.filter((x) => x.id !== l.id))} className="rounded p-0.5 text-gray-500 hover:bg-gray-100 dark:hover:bg-gray-700">
                <X size={12} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
        <form
          className="flex items-center gap-1.5"
          onSubmit={(e) => {
            e.preventDefault();
            add();
          }}
        >
          <input type="color" aria-label="Label colour" value={colour} onChange={(e) => setColour(e.target.value)} className="h-7 w-7 shrink-0 cursor-pointer rounded border border-gray-300 dark:border-gray-600" />
          <input aria-label="New label" placeholder="New label" value={name} onChange={(e) => setName(e.target.value)} className="min-w-0 flex-1 rounded border border-gray-300 bg-white px-1.5 py-1 text-sm dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100" data-testid="new-label" />
          <button type="submit" aria-label="Add label" className="rounded p-1 text-indigo-600 hover:bg-indigo-50 dark:text-indigo-300 dark:hover:bg-indigo-500/10">
            <Plus size={14} aria-hidden />
          </button>
        </form>
      </div>
      )}
    </div>
  );
}
