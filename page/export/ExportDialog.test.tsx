// The export dialog in a simulated page: its rows with and without an open story, what an export
// asks of the host and the core, its spinner and failure box, the chapter choice, the settings
// switches and choices, and the saved sets of settings.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import { defaultExportSettings, type Story } from '@/lib/records';
import { initialSettings, libraryMirror, settingsMirror } from '@/lib/stores';
import { RestoreButton, setBackupRestorer } from '@/workspace/dashboard';
import { chapterChoiceStore } from './chapter-choice';
import { exportDialogStore, openExportDialog } from './dialog-state';
import { ExportDialog } from './ExportDialog';
import { restoreFromBackup } from './restore';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const story: Story = {
  id: 'S1',
  title: 'Night Train',
  genre: null,
  status: 'drafting',
  synopsis: null,
  cover_image: null,
  target_words: null,
  tags: [],
  archived: false,
  language: '',
  created_at: '2024-03-10T12:00:00.000Z',
  updated_at: '2024-03-10T12:00:00.000Z',
  deleted_at: null,
  sync_status: 'synced',
  server_updated_at: null,
};

type Answer = unknown | ((params: Record<string, unknown>) => unknown);

/** The core's suggested names, for the one story these tests export and the backup's day. */
const suffixes: Record<string, string> = { txt: '.txt', docx: '.docx', pdf: '.pdf', epub: '.epub', md: '.md', odt: '.odt', manuscript: ' - Manuscript.docx' };
const coreName = (params: Record<string, unknown>) =>
  params.format === 'backup' ? 'velnor-backup-2026-03-05.zip' : `Night Train${suffixes[params.format as string]}`;

let calls: Array<{ method: string; params: Record<string, unknown> }>;
/** The dialog reads the story's chapters as it opens; those reads are kept apart from `calls`. */
let chapterReads: string[];
let answers: Record<string, Answer>;
let root: Root;
let host: HTMLDivElement;

/** A host that answers from `answers`; an answer may be a promise (held) or throw (an error). */
function installFakeHost() {
  let deliver: (text: string) => void = () => undefined;
  installTransport({
    send: (raw) => {
      const { id, method, params } = JSON.parse(raw);
      if (method === 'export.chapters') chapterReads.push(params.storyId);
      else calls.push({ method, params });
      const answer = answers[method];
      Promise.resolve()
        .then(() => (typeof answer === 'function' ? (answer as (p: unknown) => unknown)(params) : answer ?? null))
        .then(
          (result) => deliver(JSON.stringify({ id, result })),
          (error: Error) => deliver(JSON.stringify({ id, error: { message: error.message } })),
        );
    },
    onMessage: (handler) => (deliver = handler),
  });
}

const settle = () =>
  act(async () => {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  });

function held<T>() {
  let release!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (release = resolve));
  return { promise, release };
}

const dialog = () => document.querySelector('[data-testid="export-dialog"]');
const row = (id: string) => document.querySelector(`[data-testid="export-row-${id}"]`)!;
const exportButton = (id: string) => row(id).querySelector('button')!;
const methods = () => calls.map((c) => c.method);
const click = async (element: Element) => {
  act(() => (element as HTMLElement).click());
  await settle();
};
const tab = (name: string) => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === name)!;
const switchFor = (key: string) =>
  document.querySelector<HTMLButtonElement>(`#export-setting-${key.replace('.', '-')}`)!;

function showLibrary(activeStoryId: string | null) {
  act(() =>
    libraryMirror.apply({ reset: ['stories', 'parts', 'chapters', 'scenes'], upsert: { stories: [story] }, set: { activeStoryId } }),
  );
}

beforeEach(() => {
  calls = [];
  chapterReads = [];
  answers = { 'export.chapters': [], 'export.suggestedName': coreName };
  installFakeHost();
  exportDialogStore.reset();
  chapterChoiceStore.reset();
  settingsMirror.apply({ set: { ...initialSettings, exportSettings: defaultExportSettings } });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  // As the application root mounts it: the dialog, and the backup import behind the restore button.
  setBackupRestorer(restoreFromBackup);
  act(() => root.render(<ExportDialog />));
});

afterEach(async () => {
  act(() => root.unmount());
  setBackupRestorer(null);
  await settle();
  host.remove();
  resetBridgeForTests();
});

describe('export dialog, Format tab', () => {
  it('without an open story only the full backup can be exported, and a line says why', () => {
    showLibrary(null);
    act(() => openExportDialog());
    expect(dialog()).not.toBeNull();
    const enabled = ['txt', 'docx', 'pdf', 'book', 'epub', 'md', 'odt', 'manuscript', 'backup'].map((id) => !exportButton(id).disabled);
    expect(enabled).toEqual([false, false, false, false, false, false, false, false, true]);
    expect(document.body.textContent).toContain('Open a story to enable story exports.');
  });

  it('opened for a story, every row can be exported and the line is gone', () => {
    showLibrary(null);
    act(() => openExportDialog('S1'));
    expect(['txt', 'docx', 'pdf', 'book', 'epub', 'md', 'odt', 'manuscript', 'backup'].every((id) => !exportButton(id).disabled)).toBe(true);
    expect(document.body.textContent).not.toContain('Open a story to enable story exports.');
  });

  it('a story format asks where to save, with the core\'s suggested name, then has the core write it', async () => {
    showLibrary('S1');
    answers['dialog.save'] = '/home/w/Night Train - Manuscript.docx';
    act(() => openExportDialog());
    await click(exportButton('manuscript'));
    expect(calls).toEqual([
      { method: 'export.suggestedName', params: { format: 'manuscript', storyId: 'S1' } },
      { method: 'dialog.save', params: { defaultPath: 'Night Train - Manuscript.docx', filters: [{ name: 'Word Document', extensions: ['docx'] }] } },
      { method: 'export.run', params: { storyId: 'S1', format: 'manuscript', path: '/home/w/Night Train - Manuscript.docx' } },
    ]);
    expect(dialog()).not.toBeNull();
  });

  it.each([
    ['md', 'Markdown (.md)', 'Night Train.md', { name: 'Markdown', extensions: ['md'] }],
    ['odt', 'OpenDocument (.odt)', 'Night Train.odt', { name: 'OpenDocument Text', extensions: ['odt'] }],
  ])('the %s row, after EPUB, exports through the core like the others', async (id, label, name, filter) => {
    showLibrary('S1');
    answers['dialog.save'] = `/home/w/${name}`;
    act(() => openExportDialog());
    const rows = [...document.querySelectorAll('[data-testid^="export-row-"]')].map((r) => r.getAttribute('data-testid'));
    expect(rows.indexOf(`export-row-${id}`)).toBeGreaterThan(rows.indexOf('export-row-epub'));
    expect(row(id).textContent).toContain(label);
    await click(exportButton(id));
    expect(calls).toEqual([
      { method: 'export.suggestedName', params: { format: id, storyId: 'S1' } },
      { method: 'dialog.save', params: { defaultPath: name, filters: [filter] } },
      { method: 'export.run', params: { storyId: 'S1', format: id, path: `/home/w/${name}` } },
    ]);
  });

  it('the backup is saved under the core\'s name for the day, also with no story open', async () => {
    showLibrary(null);
    answers['dialog.save'] = '/home/w/backup.zip';
    act(() => openExportDialog());
    await click(exportButton('backup'));
    expect(calls).toEqual([
      { method: 'export.suggestedName', params: { format: 'backup' } },
      { method: 'dialog.save', params: { defaultPath: 'velnor-backup-2026-03-05.zip', filters: [{ name: 'ZIP Archive', extensions: ['zip'] }] } },
      { method: 'backup.export', params: { path: '/home/w/backup.zip' } },
    ]);
  });

  it('a cancelled save dialog ends the export silently', async () => {
    showLibrary('S1');
    answers['dialog.save'] = null;
    act(() => openExportDialog('S1'));
    await click(exportButton('txt'));
    expect(methods()).toEqual(['export.suggestedName', 'dialog.save']);
    expect(exportButton('txt').disabled).toBe(false);
  });

  it('the row shows a spinner and is disabled while its export runs; other rows stay usable', async () => {
    showLibrary('S1');
    const writing = held<null>();
    answers['dialog.save'] = '/home/w/Night Train.pdf';
    answers['export.run'] = () => writing.promise;
    act(() => openExportDialog('S1'));
    await click(exportButton('pdf'));
    expect(exportButton('pdf').disabled).toBe(true);
    expect(exportButton('pdf').querySelector('.animate-spin')).not.toBeNull();
    expect(exportButton('txt').disabled).toBe(false);

    writing.release(null);
    await settle();
    expect(exportButton('pdf').disabled).toBe(false);
    expect(exportButton('pdf').querySelector('.animate-spin')).toBeNull();
  });

  it('a failed export says so in a message box with the core message, and the dialog stays open', async () => {
    showLibrary('S1');
    answers['dialog.save'] = '/read-only/Night Train.epub';
    answers['export.run'] = () => {
      throw new Error('Cannot write /read-only/Night Train.epub: Permission denied');
    };
    act(() => openExportDialog('S1'));
    await click(exportButton('epub'));
    expect(calls.at(-1)).toEqual({
      method: 'dialog.alert',
      params: { message: 'Export failed: Cannot write /read-only/Night Train.epub: Permission denied' },
    });
    expect(exportButton('epub').disabled).toBe(false);
    expect(dialog()).not.toBeNull();
  });

  it('closes on Escape and on the backdrop, and opens again on the Format tab', async () => {
    showLibrary('S1');
    act(() => openExportDialog('S1'));
    await click(tab('Settings'));
    expect(document.querySelector('[data-testid="export-settings"]')).not.toBeNull();
    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(dialog()).toBeNull();

    act(() => openExportDialog('S1'));
    expect(tab('Format').getAttribute('aria-selected')).toBe('true');
    expect(document.querySelector('[data-testid="export-formats"]')).not.toBeNull();
    const backdrop = document.querySelector('[data-testid="modal-backdrop"]')!;
    act(() => {
      backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    });
    expect(dialog()).toBeNull();
  });
});

describe('export dialog, Settings tab', () => {
  beforeEach(async () => {
    // The settings store applies an update and publishes it, as the core does.
    answers['settings.update'] = (params: Record<string, unknown>) => {
      settingsMirror.apply({ set: params.settings as Record<string, unknown> });
      return null;
    };
    showLibrary('S1');
    act(() => openExportDialog('S1'));
    await click(tab('Settings'));
  });

  it('a switch saves the whole export settings with that one field changed', async () => {
    await click(switchFor('sceneDetails.showTimeline'));
    expect(calls).toEqual([
      {
        method: 'settings.update',
        params: {
          settings: {
            exportSettings: { ...defaultExportSettings, sceneDetails: { ...defaultExportSettings.sceneDetails, showTimeline: false } },
          },
        },
      },
    ]);
    expect(switchFor('sceneDetails.showTimeline').getAttribute('aria-checked')).toBe('false');
  });

  it('turning the header off greys out its two switches, which keep their values', async () => {
    await click(switchFor('header.enabled'));
    for (const key of ['header.showStoryTitle', 'header.showGenre']) {
      expect(switchFor(key).disabled).toBe(true);
      expect(switchFor(key).getAttribute('aria-checked')).toBe('true');
    }
    await click(switchFor('header.showGenre'));
    expect(calls.filter((c) => c.method === 'settings.update')).toHaveLength(1);
    expect(settingsMirror.get().exportSettings.header).toEqual({ enabled: false, showStoryTitle: true, showGenre: true });

    await click(switchFor('header.enabled'));
    expect(switchFor('header.showGenre').disabled).toBe(false);
  });

  it('two switches flipped before the store answers show at once and both stick', async () => {
    // A slow core: it answers nothing until released, then works through the calls in order.
    const busy = held<null>();
    let queue: Promise<unknown> = busy.promise;
    answers['settings.update'] = (params: Record<string, unknown>) =>
      (queue = queue.then(() => {
        settingsMirror.apply({ set: params.settings as Record<string, unknown> });
        return null;
      }));
    act(() => switchFor('includeCoverPage').click());
    act(() => switchFor('showParts').click());
    expect([switchFor('includeCoverPage'), switchFor('showParts')].map((s) => s.getAttribute('aria-checked'))).toEqual(['false', 'false']);
    busy.release(null);
    await settle();
    expect(settingsMirror.get().exportSettings).toEqual({ ...defaultExportSettings, includeCoverPage: false, showParts: false });
  });
});

describe('export dialog, chosen chapters', () => {
  const chapters = [
    { id: 'C1', title: 'The Pier', partTitle: '' },
    { id: 'C2', title: 'Low Tide', partTitle: 'Part One' },
    { id: 'C3', title: 'The Lamp', partTitle: 'Part One' },
  ];
  const box = (id: string) => document.querySelector<HTMLInputElement>(`#export-chapter-${id}`)!;
  const text = (testId: string) => document.querySelector(`[data-testid="${testId}"]`)?.textContent;
  const button = (label: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === label)!;

  beforeEach(async () => {
    answers['export.chapters'] = chapters;
    answers['dialog.save'] = '/home/w/Night Train.txt';
    showLibrary('S1');
    act(() => openExportDialog('S1'));
    await settle();
  });

  it('lists the chapters in export order, all chosen, under their parts', async () => {
    expect(chapterReads).toEqual(['S1']);
    expect(text('export-chapter-summary')).toContain('Exporting 3 of 3 chapters');
    await click(tab('Chapters'));
    expect(text('export-chapter-count')).toBe('3 of 3 chapters');
    expect(chapters.map((c) => box(c.id).checked)).toEqual([true, true, true]);
    expect(text('export-chapters')).toMatch(/1The Pier.*Part One.*2Low Tide.*3The Lamp/);
  });

  it('an export with two of three chapters passes the chosen ones; with all chosen, none are named', async () => {
    await click(tab('Chapters'));
    await click(box('C2'));
    expect(text('export-chapter-count')).toBe('2 of 3 chapters');
    await click(tab('Format'));
    expect(text('export-chapter-summary')).toContain('Exporting 2 of 3 chapters');
    await click(exportButton('txt'));
    expect(calls.at(-1)).toEqual({
      method: 'export.run',
      params: { storyId: 'S1', format: 'txt', path: '/home/w/Night Train.txt', chapterIds: ['C1', 'C3'] },
    });

    await click(tab('Chapters'));
    await click(button('All'));
    await click(tab('Format'));
    await click(exportButton('txt'));
    expect(calls.at(-1)!.params).not.toHaveProperty('chapterIds');
  });

  it('with no chapter chosen the story rows are disabled and say why; the backup is not', async () => {
    await click(tab('Chapters'));
    await click(button('None'));
    expect(text('export-chapter-count')).toBe('0 of 3 chapters');
    await click(tab('Format'));
    expect(text('export-chapter-summary')).toContain('No chapters chosen: choose at least one to export the story.');
    expect(['txt', 'docx', 'md', 'manuscript', 'backup'].map((id) => exportButton(id).disabled)).toEqual([true, true, true, true, false]);
  });

  it('the choice is kept per story while the window is open', async () => {
    await click(tab('Chapters'));
    await click(box('C1'));
    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    act(() => openExportDialog('S1'));
    await settle();
    expect(text('export-chapter-summary')).toContain('Exporting 2 of 3 chapters');
    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));

    const other: Story = { ...story, id: 'S2', title: 'Other' };
    act(() => libraryMirror.apply({ upsert: { stories: [other] } }));
    act(() => openExportDialog('S2'));
    await settle();
    expect(chapterReads).toEqual(['S1', 'S1', 'S2']);
    expect(text('export-chapter-summary')).toContain('Exporting 3 of 3 chapters');
  });
});

describe('export dialog, page size, manuscript look and saved settings', () => {
  const optionButton = (label: string) =>
    [...document.querySelectorAll<HTMLButtonElement>('[role="radio"]')].find((b) => b.textContent === label)!;
  const picker = () => document.querySelector<HTMLSelectElement>('#export-profile')!;
  const titled = (title: string) => document.querySelector<HTMLButtonElement>(`button[title="${title}"]`)!;
  const updates = () => calls.filter((c) => c.method === 'settings.update').map((c) => c.params.settings);
  const letter = { ...defaultExportSettings, pageSize: 'letter' as const, showParts: false };

  beforeEach(async () => {
    answers['settings.update'] = (params: Record<string, unknown>) => {
      settingsMirror.apply({ set: params.settings as Record<string, unknown> });
      return null;
    };
    showLibrary('S1');
    act(() => openExportDialog('S1'));
    await click(tab('Settings'));
  });

  it('page size and the manuscript look are A4 and classic by default and saved like the switches', async () => {
    expect(optionButton('A4').getAttribute('aria-checked')).toBe('true');
    expect(optionButton('Underlined (classic)').getAttribute('aria-checked')).toBe('true');
    expect(document.body.textContent).toContain('The PDF stays A4.');
    await click(optionButton('US Letter'));
    await click(optionButton('Italic (modern)'));
    expect(updates()).toEqual([
      { exportSettings: { ...defaultExportSettings, pageSize: 'letter' } },
      { exportSettings: { ...defaultExportSettings, pageSize: 'letter', manuscriptStyle: 'modern' } },
    ]);
    expect(optionButton('US Letter').getAttribute('aria-checked')).toBe('true');
    // Every switch is still there, in its place after the two choices.
    const ids = [...document.querySelectorAll('[data-testid="export-settings"] [role="switch"]')].map((b) => b.id);
    expect(ids[0]).toBe('export-setting-includeCoverPage');
    expect(ids.filter((id) => id.startsWith('export-setting-'))).toHaveLength(15);
  });

  it('the print book group starts at 6 × 9 in, Noto Serif, 11 pt, right-hand chapters, no contents, and saves each change', async () => {
    const trim = document.querySelector<HTMLSelectElement>('#export-book-trim')!;
    expect(trim.value).toBe('6x9');
    expect(optionButton('Noto Serif').getAttribute('aria-checked')).toBe('true');
    expect(optionButton('11 pt').getAttribute('aria-checked')).toBe('true');
    expect(document.querySelector('#export-book-right')!.getAttribute('aria-checked')).toBe('true');
    expect(document.querySelector('#export-book-contents')!.getAttribute('aria-checked')).toBe('false');
    await act(async () => {
      trim.value = 'a5';
      trim.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await click(optionButton('DejaVu Serif'));
    await click(optionButton('13 pt'));
    await click(document.querySelector<HTMLButtonElement>('#export-book-contents')!);
    const book = defaultExportSettings.book;
    expect(updates()).toEqual([
      { exportSettings: { ...defaultExportSettings, book: { ...book, trimSize: 'a5' } } },
      { exportSettings: { ...defaultExportSettings, book: { ...book, trimSize: 'a5', bodyFont: 'dejavu-serif' } } },
      { exportSettings: { ...defaultExportSettings, book: { ...book, trimSize: 'a5', bodyFont: 'dejavu-serif', bodySize: 13 } } },
      {
        exportSettings: {
          ...defaultExportSettings,
          book: { ...book, trimSize: 'a5', bodyFont: 'dejavu-serif', bodySize: 13, contentsPage: true },
        },
      },
    ]);
  });

  it('the copyright page text is saved as its own preference at every keystroke, not in the export settings', async () => {
    const field = document.querySelector<HTMLTextAreaElement>('#export-book-copyright')!;
    expect(field.value).toBe('');
    await act(async () => {
      field.focus();
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(field, '© 2027 Ada Lake');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(updates()).toEqual([{ book_copyright: '© 2027 Ada Lake' }]);
    expect(field.value).toBe('© 2027 Ada Lake');
  });

  it('saves the current settings under a name, and the picker then shows that name', async () => {
    answers['dialog.prompt'] = '  Agent (US)  ';
    await click(titled('Save these settings under a name'));
    expect(calls[0]).toEqual({ method: 'dialog.prompt', params: { message: 'Save these export settings as:', initial: '' } });
    expect(updates()).toEqual([{ export_profiles: [{ name: 'Agent (US)', settings: defaultExportSettings }] }]);
    expect(picker().value).toBe('Agent (US)');
  });

  it('picking a saved set replaces the current export settings with it', async () => {
    act(() => settingsMirror.apply({ set: { export_profiles: [{ name: 'Letter', settings: letter }] } }));
    expect(picker().value).toBe('');
    act(() => {
      picker().value = 'Letter';
      picker().dispatchEvent(new Event('change', { bubbles: true }));
    });
    await settle();
    expect(updates()).toEqual([{ exportSettings: letter }]);
    expect(picker().value).toBe('Letter');
    expect(optionButton('US Letter').getAttribute('aria-checked')).toBe('true');
    expect(switchFor('showParts').getAttribute('aria-checked')).toBe('false');
  });

  it('renames and deletes the chosen set, refusing a name already taken', async () => {
    const proof = { name: 'Proof', settings: defaultExportSettings };
    act(() => settingsMirror.apply({ set: { export_profiles: [proof, { name: 'Letter', settings: letter }] } }));
    expect(picker().value).toBe('Proof');
    answers['dialog.prompt'] = 'Letter';
    await click(titled('Rename the saved settings'));
    expect(calls.at(-1)).toEqual({ method: 'dialog.alert', params: { message: 'There are already saved settings named "Letter".' } });
    answers['dialog.prompt'] = 'Proof copy';
    await click(titled('Rename the saved settings'));
    expect(updates()).toEqual([{ export_profiles: [{ ...proof, name: 'Proof copy' }, { name: 'Letter', settings: letter }] }]);

    answers['dialog.confirm'] = true;
    await click(titled('Delete the saved settings'));
    expect(calls.filter((c) => c.method === 'dialog.confirm').at(-1)!.params).toEqual({ message: 'Delete the saved settings "Proof copy"?' });
    expect(updates().at(-1)).toEqual({ export_profiles: [{ name: 'Letter', settings: letter }] });
    expect(titled('Delete the saved settings').disabled).toBe(true);
  });
});

describe('restore from the dashboard', () => {
  function renderRestoreButton() {
    const place = document.createElement('div');
    document.body.append(place);
    const buttonRoot = createRoot(place);
    act(() => buttonRoot.render(<RestoreButton />));
    return { button: place.querySelector('button')!, done: () => act(() => buttonRoot.unmount()) };
  }

  it('picks an archive, restores it, reloads the library and says what came back', async () => {
    answers['dialog.open'] = '/home/w/velnor-backup-2026-03-05.zip';
    answers['backup.restore'] = { stories: 2, parts: 1, chapters: 5, scenes: 12, characters: 0, locations: 0, worldNotes: 0, message: 'Restored 0 stories, 0 chapters and 0 scenes; 2 stories, 5 chapters and 12 scenes were already there.' };
    const { button, done } = renderRestoreButton();
    await click(button);
    expect(calls).toEqual([
      { method: 'dialog.open', params: { filters: [{ name: 'ZIP Archive', extensions: ['zip'] }], place: 'backups' } },
      { method: 'backup.restore', params: { path: '/home/w/velnor-backup-2026-03-05.zip' } },
      { method: 'library.loadStories', params: {} },
      { method: 'dialog.alert', params: { message: 'Restored 0 stories, 0 chapters and 0 scenes; 2 stories, 5 chapters and 12 scenes were already there.' } },
    ]);
    done();
  });

  it('says why in a message box when the restore fails, and reloads nothing', async () => {
    answers['dialog.open'] = '/home/w/hostile.zip';
    answers['backup.restore'] = () => {
      throw new Error('The archive entry "stories.json" is larger than 1024 MB.');
    };
    const { button, done } = renderRestoreButton();
    await click(button);
    expect(calls.slice(1)).toEqual([
      { method: 'backup.restore', params: { path: '/home/w/hostile.zip' } },
      {
        method: 'dialog.alert',
        params: { message: 'Restore failed: The archive entry "stories.json" is larger than 1024 MB.' },
      },
    ]);
    expect(button.textContent).toBe('Restore from backup');
    done();
  });

  it('shows "Restoring…" while it runs, and nothing at all when the writer cancels', async () => {
    const picking = held<null>();
    answers['dialog.open'] = () => picking.promise;
    const { button, done } = renderRestoreButton();
    await click(button);
    expect(button.textContent).toBe('Restoring…');
    expect(button.disabled).toBe(true);
    picking.release(null);
    await settle();
    expect(methods()).toEqual(['dialog.open']);
    expect(button.textContent).toBe('Restore from backup');
    expect(button.disabled).toBe(false);
    done();
  });
});
