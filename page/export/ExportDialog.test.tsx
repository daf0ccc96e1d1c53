// The export dialog in a simulated page: its rows with and without an open story, what an export
// asks of the host and the core, its spinner and failure box, and the settings switches.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installTransport, resetBridgeForTests } from '@/lib/bridge';
import { defaultExportSettings, type Story } from '@/lib/records';
import { initialSettings, libraryMirror, settingsMirror } from '@/lib/stores';
import { RestoreButton } from '@/workspace/dashboard';
import { exportDialogStore, openExportDialog } from './dialog-state';
import { ExportDialogHost } from './ExportDialogHost';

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

let calls: Array<{ method: string; params: Record<string, unknown> }>;
let answers: Record<string, Answer>;
let root: Root;
let host: HTMLDivElement;

/** A host that answers from `answers`; an answer may be a promise (held) or throw (an error). */
function installFakeHost() {
  let deliver: (text: string) => void = () => undefined;
  installTransport({
    send: (raw) => {
      const { id, method, params } = JSON.parse(raw);
      calls.push({ method, params });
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
  answers = {};
  installFakeHost();
  exportDialogStore.reset();
  settingsMirror.apply({ set: { ...initialSettings, exportSettings: defaultExportSettings } });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root.render(<ExportDialogHost />));
});

afterEach(async () => {
  act(() => root.unmount());
  await settle();
  host.remove();
  resetBridgeForTests();
});

describe('export dialog, Format tab', () => {
  it('without an open story only the full backup can be exported, and a line says why', () => {
    showLibrary(null);
    act(() => openExportDialog());
    expect(dialog()).not.toBeNull();
    const enabled = ['txt', 'docx', 'pdf', 'epub', 'manuscript', 'backup'].map((id) => !exportButton(id).disabled);
    expect(enabled).toEqual([false, false, false, false, false, true]);
    expect(document.body.textContent).toContain('Open a story to enable story exports.');
  });

  it('opened for a story, every row can be exported and the line is gone', () => {
    showLibrary(null);
    act(() => openExportDialog('S1'));
    expect(['txt', 'docx', 'pdf', 'epub', 'manuscript', 'backup'].every((id) => !exportButton(id).disabled)).toBe(true);
    expect(document.body.textContent).not.toContain('Open a story to enable story exports.');
  });

  it('a story format asks where to save, with the suggested name, then has the core write it', async () => {
    showLibrary('S1');
    answers['dialog.save'] = '/home/w/Night Train - Manuscript.docx';
    act(() => openExportDialog());
    await click(exportButton('manuscript'));
    expect(calls).toEqual([
      { method: 'dialog.save', params: { defaultPath: 'Night Train - Manuscript.docx', filters: [{ name: 'Word Document', extensions: ['docx'] }] } },
      { method: 'export.run', params: { storyId: 'S1', format: 'manuscript', path: '/home/w/Night Train - Manuscript.docx' } },
    ]);
    expect(dialog()).not.toBeNull();
  });

  it('the backup is saved under the day of the export, also with no story open', async () => {
    showLibrary(null);
    answers['dialog.save'] = '/home/w/backup.zip';
    act(() => openExportDialog());
    await click(exportButton('backup'));
    expect(calls[0].method).toBe('dialog.save');
    expect(calls[0].params.defaultPath).toMatch(/^velnor-backup-\d{4}-\d{2}-\d{2}\.zip$/);
    expect(calls[0].params.filters).toEqual([{ name: 'ZIP Archive', extensions: ['zip'] }]);
    expect(calls[1]).toEqual({ method: 'backup.export', params: { path: '/home/w/backup.zip' } });
  });

  it('a cancelled save dialog ends the export silently', async () => {
    showLibrary('S1');
    answers['dialog.save'] = null;
    act(() => openExportDialog('S1'));
    await click(exportButton('txt'));
    expect(methods()).toEqual(['dialog.save']);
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
    answers['backup.restore'] = { stories: 2, parts: 1, chapters: 5, scenes: 12, characters: 0, locations: 0, worldNotes: 0, message: 'Restored 2 stories, 5 chapters, 12 scenes.' };
    const { button, done } = renderRestoreButton();
    await click(button);
    expect(calls).toEqual([
      { method: 'dialog.open', params: { filters: [{ name: 'ZIP Archive', extensions: ['zip'] }], place: 'backups' } },
      { method: 'backup.restore', params: { path: '/home/w/velnor-backup-2026-03-05.zip' } },
      { method: 'library.loadStories', params: {} },
      { method: 'dialog.alert', params: { message: 'Restored 2 stories, 5 chapters, 12 scenes.' } },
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
