import { useEffect, useState } from 'react';
import type { BookFont, BookTrimSize, ExportSettings } from '@/lib/records';
import { settings as settingsStore, useSettings } from '@/lib/stores';
import { OptionButtons } from '@/ui';
import { bodyFontOptions, bodySizeOptions, readBook, trimSizeOptions, withBook } from './book-settings';
import { changeExportSettings } from './pending-settings';
import { Switch } from './Switch';

const LABEL = 'text-sm text-gray-700 dark:text-gray-200';
const FIELD =
  'w-full rounded-md border border-gray-300 bg-white px-2 py-1.5 text-sm text-gray-800 focus:outline-none focus:ring-2 focus:ring-indigo-500 dark:border-gray-600 dark:bg-gray-700 dark:text-gray-100';

/** The print book's settings, saved at each change like every export switch. */
export function BookSettingsGroup({ current }: { current: ExportSettings }) {
  const book = readBook(current);
  return (
    <section className="pb-3" data-testid="export-book-settings" aria-labelledby="export-book-heading">
      <div id="export-book-heading" className="pb-2 pt-1 text-xs font-semibold uppercase tracking-wider text-gray-500 dark:text-gray-400">
        Print Book
      </div>
      <div className="pb-3">
        <label htmlFor="export-book-trim" className={`mb-1.5 block ${LABEL}`}>
          Trim size
        </label>
        <select
          id="export-book-trim"
          className={FIELD}
          value={book.trimSize}
          onChange={(event) => void changeExportSettings((s) => withBook(s, 'trimSize', event.target.value as BookTrimSize))}
        >
          {trimSizeOptions.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      </div>
      <div className="pb-3" data-testid="export-book-font">
        <div className={`mb-1.5 ${LABEL}`}>Body font</div>
        <OptionButtons
          name="Body font"
          compact
          options={[...bodyFontOptions]}
          value={book.bodyFont}
          onChange={(value: BookFont) => void changeExportSettings((s) => withBook(s, 'bodyFont', value))}
        />
      </div>
      <div className="pb-3" data-testid="export-book-size">
        <div className={`mb-1.5 ${LABEL}`}>Body size</div>
        <OptionButtons
          name="Body size"
          compact
          options={[...bodySizeOptions]}
          value={String(book.bodySize)}
          onChange={(value) => void changeExportSettings((s) => withBook(s, 'bodySize', Number(value)))}
        />
      </div>
      <BookSwitch id="export-book-right" label="Chapters start on a right-hand page" checked={book.chaptersOnRight} onChange={(v) => void changeExportSettings((s) => withBook(s, 'chaptersOnRight', v))} />
      <BookSwitch id="export-book-contents" label="Contents page" checked={book.contentsPage} onChange={(v) => void changeExportSettings((s) => withBook(s, 'contentsPage', v))} />
      <CopyrightField />
    </section>
  );
}

function BookSwitch(props: { id: string; label: string; checked: boolean; onChange: (next: boolean) => void }) {
  return (
    <div className="flex items-center justify-between gap-4 py-1.5" data-testid={props.id}>
      <label htmlFor={props.id} className={`cursor-pointer ${LABEL}`}>
        {props.label}
      </label>
      <Switch id={props.id} checked={props.checked} onChange={props.onChange} />
    </div>
  );
}

/** The copyright page's text: a preference of this device, saved at every keystroke. */
function CopyrightField() {
  const stored = useSettings((s) => s.book_copyright) ?? '';
  const [value, setValue] = useState(stored);
  const [typing, setTyping] = useState(false);
  useEffect(() => {
    if (!typing) setValue(stored);
  }, [stored, typing]);
  return (
    <div className="pt-2">
      <label htmlFor="export-book-copyright" className={`mb-1.5 block ${LABEL}`}>
        Copyright page
      </label>
      <textarea
        id="export-book-copyright"
        rows={3}
        value={value}
        placeholder="Copyright © the year and your name. All rights reserved."
        onFocus={() => setTyping(true)}
        onBlur={() => setTyping(false)}
        onChange={(event) => {
          setValue(event.target.value);
          void settingsStore.update({ book_copyright: event.target.value }).catch((error: Error) => console.error('[export] copyright not saved:', error.message));
        }}
        className={`${FIELD} resize-none`}
      />
      <p className="mt-1 text-xs text-gray-500 dark:text-gray-400">Kept on this device. Empty prints the year and the author name.</p>
    </div>
  );
}
