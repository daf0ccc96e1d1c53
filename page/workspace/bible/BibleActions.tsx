import { FileDown, SlidersHorizontal } from 'lucide-react';
import { useRef, useState } from 'react';
import type { BibleField } from '@/lib/records';
import { IconButton, Menu, MenuItem, reportFailure } from '@/ui';
import { exportBible } from './export-bible';
import { FieldsDialog } from './FieldsDialog';

/** The panel header's own buttons: the story's field set, and "Export story bible". */
export function BibleActions({ storyId, table, fields }: { storyId: string; table: 'characters' | 'locations'; fields: BibleField[] }) {
  const [fieldsOpen, setFieldsOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const exportButton = useRef<HTMLButtonElement>(null);
  const run = (format: 'docx' | 'pdf') => {
    setMenuOpen(false);
    exportBible(storyId, format).catch(reportFailure('Exporting the story bible'));
  };
  return (
    <>
      <IconButton tooltip={table === 'characters' ? 'Character fields' : 'Location fields'} onClick={() => setFieldsOpen(true)} data-testid="open-fields">
        <SlidersHorizontal size={15} />
      </IconButton>
      <div className="relative">
        <IconButton ref={exportButton} tooltip="Export story bible" onClick={() => setMenuOpen((o) => !o)} aria-haspopup="menu" aria-expanded={menuOpen} data-testid="export-bible">
          <FileDown size={15} />
        </IconButton>
        <Menu open={menuOpen} onClose={() => setMenuOpen(false)} ignore={exportButton} className="right-0 top-8 w-48">
          <MenuItem onClick={() => run('docx')} data-testid="export-bible-docx">
            Word document (.docx)
          </MenuItem>
          <MenuItem onClick={() => run('pdf')} data-testid="export-bible-pdf">
            PDF
          </MenuItem>
        </Menu>
      </div>
      <FieldsDialog open={fieldsOpen} storyId={storyId} table={table} fields={fields} onClose={() => setFieldsOpen(false)} />
    </>
  );
}
