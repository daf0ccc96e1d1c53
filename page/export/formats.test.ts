import { describe, expect, it } from 'vitest';
import { exportFormats } from './formats';

const format = (id: string) => exportFormats.find((f) => f.id === id)!;

describe('export formats', () => {
  it('are offered in the dialog order, only the backup without an open story', () => {
    expect(exportFormats.map((f) => [f.label, f.needsStory])).toEqual([
      ['Plain Text (.txt)', true],
      ['Word Document (.docx)', true],
      ['PDF (.pdf)', true],
      ['Print Book (PDF)', true],
      ['EPUB (.epub)', true],
      ['Markdown (.md)', true],
      ['OpenDocument (.odt)', true],
      ['Manuscript (.docx)', true],
      ['Full Backup (.zip)', false],
    ]);
  });

  it.each([
    ['txt', { name: 'Text', extensions: ['txt'] }],
    ['docx', { name: 'Word Document', extensions: ['docx'] }],
    ['pdf', { name: 'PDF', extensions: ['pdf'] }],
    ['book', { name: 'PDF', extensions: ['pdf'] }],
    ['epub', { name: 'EPUB', extensions: ['epub'] }],
    ['md', { name: 'Markdown', extensions: ['md'] }],
    ['odt', { name: 'OpenDocument Text', extensions: ['odt'] }],
    ['manuscript', { name: 'Word Document', extensions: ['docx'] }],
    ['backup', { name: 'ZIP Archive', extensions: ['zip'] }],
  ])('%s is saved with the filter %j', (id, filter) => {
    expect(format(id).filter).toEqual(filter);
  });

  it('describe the print book as a book interior', () => {
    expect(format('book').description).toBe('Print-ready book interior');
  });

  it('describe the two new formats and the manuscript as the dialog shows them', () => {
    expect(['md', 'odt', 'manuscript'].map((id) => format(id).description)).toEqual([
      'Plain Markdown for other tools',
      'OpenDocument for LibreOffice',
      'Standard manuscript format, double-spaced',
    ]);
  });
});
