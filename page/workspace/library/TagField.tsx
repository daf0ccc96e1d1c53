import { X } from 'lucide-react';
import { useId, useRef } from 'react';
import { Field, cx } from '@/ui';
import { addTag } from './tags';

/**
 * Tags as indigo pills followed by an entry: Enter or "," adds the entry, leaving the field with
 * text adds it too, Backspace in an empty entry removes the last tag.
 */
export function TagField({
  label,
  tags,
  entry,
  onChange,
}: {
  label?: string;
  tags: string[];
  entry: string;
  onChange: (tags: string[], entry: string) => void;
}) {
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  return (
    <Field label={label} htmlFor={id}>
      <div
        className={cx(
          'flex min-h-[38px] w-full cursor-text flex-wrap items-center gap-1.5 rounded-lg border border-gray-300 bg-white px-2 py-1.5 shadow-sm',
          'focus-within:border-indigo-500 focus-within:ring-2 focus-within:ring-indigo-500/30',
          'dark:border-gray-600 dark:bg-gray-900 dark:focus-within:border-indigo-400',
        )}
        onClick={() => input.current?.focus()}
        data-testid="tag-field"
      >
        {tags.map((tag) => (
          <span
            key={tag}
            className="inline-flex items-center gap-1 rounded-full bg-indigo-100 py-0.5 pl-2.5 pr-1 text-xs font-medium text-indigo-700 dark:bg-indigo-500/20 dark:text-indigo-300"
          >
            {tag}
            <button
              type="button"
              title={`Remove ${tag}`}
              aria-label={`Remove ${tag}`}
              className="rounded-full p-0.5 text-indigo-500 hover:bg-indigo-200 hover:text-indigo-800 dark:text-indigo-300 dark:hover:bg-indigo-500/30 dark:hover:text-white"
              onClick={(event) => {
                event.stopPropagation();
                onChange(
                  tags.filter((t) => t !== tag),
                  entry,
                );
              }}
            >
              <X size={11} strokeWidth={2.5} />
            </button>
          </span>
        ))}
        <input
          ref={input}
          id={id}
          value={entry}
          placeholder={tags.length === 0 ? 'Add tags… (Enter or comma)' : undefined}
          className="min-w-[120px] flex-1 bg-transparent px-1 py-0.5 text-sm text-gray-900 placeholder:text-gray-400 focus:outline-none dark:text-gray-100 dark:placeholder:text-gray-500"
          onChange={(event) => onChange(tags, event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ',') {
              event.preventDefault();
              onChange(addTag(tags, entry), '');
            } else if (event.key === 'Backspace' && entry === '' && tags.length > 0) {
              event.preventDefault();
              onChange(tags.slice(0, -1), '');
            }
          }}
          onBlur={() => {
            if (entry) onChange(addTag(tags, entry), '');
          }}
        />
      </div>
    </Field>
  );
}
