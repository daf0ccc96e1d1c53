import { describe, expect, it } from 'vitest';
import { backupFileName, exportFormats, suggestedFileName } from './formats';

const format = (id: string) => exportFormats.find((f) => f.id === id)!;
const march5 = new Date(Date.UTC(2026, 2, 5, 23, 59, 0));

describe('export formats', () => {
  it('are offered in the dialog order, only the backup without an open story', () => {
    expect(exportFormats.map((f) => [f.label, f.needsStory])).toEqual([
      ['Plain Text (.txt)', true],
      ['Word Document (.docx)', true],
      ['PDF (.pdf)', true],
      ['EPUB (.epub)', true],
      ['Markdown (.md)', true],
      ['OpenDocument (.odt)', true],
      ['Manuscript (.docx)', true],
      ['Full Backup (.zip)', false],
    ]);
  });

  it.each([
    ['txt', 'Night Train', 'Night Train.txt', { name: 'Text', extensions: ['txt'] }],
    ['docx', 'Night Train', 'Night Train.docx', { name: 'Word Document', extensions: ['docx'] }],
    ['pdf', 'Night Train', 'Night Train.pdf', { name: 'PDF', extensions: ['pdf'] }],
    ['epub', 'Night Train', 'Night Train.epub', { name: 'EPUB', extensions: ['epub'] }],
    ['md', 'Night Train', 'Night Train.md', { name: 'Markdown', extensions: ['md'] }],
    ['odt', 'Night Train', 'Night Train.odt', { name: 'OpenDocument Text', extensions: ['odt'] }],
    ['manuscript', 'Night Train', 'Night Train - Manuscript.docx', { name: 'Word Document', extensions: ['docx'] }],
    ['txt', 'Who/What? "Now"', 'Who/What? "Now".txt', { name: 'Text', extensions: ['txt'] }],
    ['txt', '', '.txt', { name: 'Text', extensions: ['txt'] }],
    ['backup', 'Night Train', 'velnor-backup-2026-03-05.zip', { name: 'ZIP Archive', extensions: ['zip'] }],
  ])('%s of "%s" is suggested as "%s"', (id, title, name, filter) => {
    expect(suggestedFileName(format(id), title, march5)).toBe(name);
    expect(format(id).filter).toEqual(filter);
  });

  it('describe the two new formats and the manuscript as the dialog shows them', () => {
    expect(['md', 'odt', 'manuscript'].map((id) => format(id).description)).toEqual([
      'Plain Markdown for other tools',
      'OpenDocument for LibreOffice',
      'Standard manuscript format, double-spaced',
    ]);
  });

  it('dates the backup by the UTC day, not the local one', () => {
    expect(backupFileName(new Date('2026-03-05T00:00:00.000Z'))).toBe('velnor-backup-2026-03-05.zip');
    expect(backupFileName(new Date('2026-03-04T23:59:59.999Z'))).toBe('velnor-backup-2026-03-04.zip');
  });
});
