// The characters, locations and world notes panels in the real window.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { makeBibleStory, openTab, stored } from './bible-support.mjs';
import { waitForRows } from './editor-support.mjs';
import { launchVelnor } from './harness.mjs';
import { clickButton, clickTitled, coverPng, openStory, recordedSince, textsOf, toLibrary, waitForTexts } from './library-support.mjs';

const NAMES = '[data-testid="panel-characters"] [data-testid="bible-name"]';

async function fillName(app, text) {
  await app.page.waitForSelector('[data-testid="editor-name"]');
  await app.page.$eval('[data-testid="editor-name"]', (el) => el.select());
  await app.page.type('[data-testid="editor-name"]', text);
}

describe('the story bible panels', () => {
  let app;
  let story = 0;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
  });
  after(async () => app?.close());
  beforeEach(async () => toLibrary(app));

  it('creates characters with a trimmed name, refuses a blank one and lists new ones last until reopened', async () => {
    const title = `Cast ${++story}`;
    const ids = await makeBibleStory(app, { title, characters: [{ name: 'Mara', role: 'protagonist' }, { name: 'Zed' }] });
    await openTab(app, 'characters');
    assert.deepEqual(await textsOf(app, NAMES), ['Mara', 'Zed']);
    assert.deepEqual(await textsOf(app, '[data-testid="panel-characters"] [data-testid="bible-entry"] span.rounded-full'), ['protagonist']);

    await clickTitled(app, 'Add character');
    await fillName(app, '   ');
    await app.page.click('[data-testid="editor-submit"]');
    // Still open, nothing stored.
    await app.page.waitForSelector('[data-testid="bible-editor"]');
    assert.equal(stored(app, 'SELECT COUNT(*) AS n FROM characters WHERE story_id = :s', { s: ids.story })[0].n, 2);

    await fillName(app, '  Aaron  ');
    await app.page.select('[data-testid="editor-choice"]', 'antagonist');
    await app.page.click('[data-testid="editor-submit"]');
    await app.page.waitForSelector('[data-testid="bible-editor"]', { hidden: true });
    assert.deepEqual(await waitForTexts(app, NAMES, ['Mara', 'Zed', 'Aaron']), ['Mara', 'Zed', 'Aaron']);
    assert.deepEqual(stored(app, "SELECT name, role, description FROM characters WHERE name LIKE '%Aaron%'"), [
      { name: 'Aaron', role: 'antagonist', description: null },
    ]);

    await toLibrary(app);
    await openStory(app, title);
    await openTab(app, 'characters');
    assert.deepEqual(await waitForTexts(app, NAMES, ['Aaron', 'Mara', 'Zed']), ['Aaron', 'Mara', 'Zed']);
  });

  it('reads a picked portrait whole as a data URL by its extension, and removes it', async () => {
    const title = `Faces ${++story}`;
    const file = path.join(app.dataDir, 'photo.JPG');
    const bytes = coverPng(8, 8);
    writeFileSync(file, bytes);
    await makeBibleStory(app, { title, characters: [{ name: 'Ada' }] });
    await openTab(app, 'characters');
    const from = (await recordedSince(app)).length;
    await app.page.hover('[data-testid="bible-entry"]');
    await clickTitled(app, 'Edit', '[data-testid="panel-characters"]');
    await app.call('test.scriptAnswers', { answers: [file] });
    await clickButton(app, 'Upload', '[data-testid="bible-editor"]');
    await app.page.waitForSelector('[data-testid="image-preview"]');
    assert.deepEqual(await recordedSince(app, from), [{ kind: 'open', text: 'Images' }]);
    await clickButton(app, 'Save', '[data-testid="bible-editor"]');
    const [row] = await waitForRows(app, "SELECT image FROM characters WHERE name = 'Ada'", {}, (r) => r[0]?.image);
    assert.equal(row.image, `data:image/jpeg;base64,${bytes.toString('base64')}`);

    await app.page.hover('[data-testid="bible-entry"]');
    await clickTitled(app, 'Edit', '[data-testid="panel-characters"]');
    await clickButton(app, 'Remove', '[data-testid="bible-editor"]');
    await clickButton(app, 'Save', '[data-testid="bible-editor"]');
    await waitForRows(app, "SELECT image FROM characters WHERE name = 'Ada'", {}, (r) => r[0]?.image === null);
  });

  it('deletes a location after asking with its name', async () => {
    const title = `Places ${++story}`;
    await makeBibleStory(app, { title, locations: [{ name: 'Harbour', type: 'city' }] });
    await openTab(app, 'locations');
    assert.deepEqual(await textsOf(app, '[data-testid="panel-locations"] span.rounded-full'), ['city']);
    const from = (await recordedSince(app)).length;
    await app.call('test.scriptAnswers', { answers: [true] });
    await app.page.hover('[data-testid="bible-entry"]');
    await clickTitled(app, 'Delete', '[data-testid="panel-locations"]');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="panel-locations"] [data-testid="bible-entry"]'));
    assert.deepEqual(await recordedSince(app, from), [{ kind: 'confirm', text: 'Delete "Harbour"?' }]);
    await waitForRows(app, "SELECT deleted_at FROM locations WHERE name = 'Harbour'", {}, (r) => r[0].deleted_at !== null);
  });

  it('saves note A and note B each with their own text when B is typed within the delay', async () => {
    const title = `Lore ${++story}`;
    const ids = await makeBibleStory(app, {
      title,
      notes: [
        { title: 'Tides', category: 'Magic' },
        { title: 'Runes', category: 'Magic' },
      ],
    });
    await openTab(app, 'worldnotes');
    await app.page.click('[data-testid="note-tab"]');
    // "Runes" sorts before "Tides" and is selected first.
    await app.page.waitForSelector('[data-testid="note-entry"][data-selected]');
    assert.equal(await app.page.$eval('[data-testid="note-title"]', (e) => e.value), 'Runes');
    await app.page.type('[data-testid="note-body"]', 'Carved in bone.');
    const [, tides] = await app.page.$$('[data-testid="note-entry"]');
    await tides.click();
    await app.page.type('[data-testid="note-body"]', 'Pulled by two moons.');
    await waitForRows(
      app,
      'SELECT title, content FROM world_notes WHERE story_id = :s ORDER BY title',
      { s: ids.story },
      (rows) => rows[0].content === 'Carved in bone.' && rows[1].content === 'Pulled by two moons.',
    );
  });

  it('makes, renames and deletes categories through the host prompt and confirmation', async () => {
    const title = `Atlas ${++story}`;
    const ids = await makeBibleStory(app, {
      title,
      notes: [
        { title: 'Kings', category: 'History' },
        { title: 'Queens', category: 'History' },
        { title: 'Stars', category: 'Sky' },
      ],
    });
    await openTab(app, 'worldnotes');
    // Opens on "General", which has no notes.
    assert.equal(await app.page.$('[data-testid="note-tab"][data-active]'), null);
    assert.deepEqual(await textsOf(app, '[data-testid="note-list"]'), ['No notes in this category.']);

    const from = (await recordedSince(app)).length;
    await app.call('test.scriptAnswers', { answers: ['  Myths '] });
    await clickTitled(app, 'New category');
    assert.deepEqual(await waitForTexts(app, '[data-testid="note-tab"]', ['History', 'Myths', 'Sky']), ['History', 'Myths', 'Sky']);
    assert.equal(await app.page.$eval('[data-testid="note-tab"][data-active]', (e) => e.textContent), 'Myths');
    assert.equal(await app.page.$eval('[data-testid="note-title"]', (e) => e.value), 'New Note');

    // Renaming History to Sky merges the two.
    await app.call('test.scriptAnswers', { answers: [' Sky'] });
    const [history] = await app.page.$$('[data-testid="note-tab"]');
    await history.click({ count: 2 });
    assert.deepEqual(await waitForTexts(app, '[data-testid="note-tab"]', ['Myths', 'Sky']), ['Myths', 'Sky']);
    assert.deepEqual(await waitForTexts(app, '[data-testid="note-entry"]', ['Kings', 'Queens', 'Stars']), ['Kings', 'Queens', 'Stars']);

    // Deleting Sky asks once for its three notes and moves to Myths.
    await app.call('test.scriptAnswers', { answers: [true] });
    const tabs = await app.page.$$('[data-testid="note-tab"]');
    await tabs[1].hover();
    const [, skyDelete] = await app.page.$$('[data-testid="note-tab-delete"]');
    await skyDelete.click();
    assert.deepEqual(await waitForTexts(app, '[data-testid="note-tab"]', ['Myths']), ['Myths']);
    assert.equal(await app.page.$eval('[data-testid="note-tab"][data-active]', (e) => e.textContent), 'Myths');
    assert.deepEqual(
      (await recordedSince(app, from)).map((r) => r.text),
      ['Category name:', 'Rename category:|History', 'Delete category "Sky" and its 3 note(s)?'],
    );
    assert.deepEqual(
      stored(app, 'SELECT title FROM world_notes WHERE story_id = :s AND deleted_at IS NULL', { s: ids.story }),
      [{ title: 'New Note' }],
    );
  });

  it('keeps an empty title unsaved and saves a trimmed one when the field is left', async () => {
    const title = `Names ${++story}`;
    const ids = await makeBibleStory(app, { title, notes: [{ title: 'Old', category: 'General' }] });
    await openTab(app, 'worldnotes');
    await app.page.waitForSelector('[data-testid="note-title"]');
    await app.page.$eval('[data-testid="note-title"]', (el) => el.select());
    await app.page.keyboard.press('Backspace');
    await app.page.click('[data-testid="note-body"]');
    // Any save the blur sent reaches the core before this call does.
    await app.call('bible.snapshot');
    assert.deepEqual(stored(app, 'SELECT title FROM world_notes WHERE id = :id', { id: ids.Old }), [{ title: 'Old' }]);
    assert.equal(await app.page.$eval('[data-testid="note-title"]', (e) => e.value), '');
    await app.page.click('[data-testid="note-title"]');
    await app.page.type('[data-testid="note-title"]', '  New name ');
    await app.page.click('[data-testid="note-body"]');
    await waitForRows(app, 'SELECT title FROM world_notes WHERE id = :id', { id: ids.Old }, (r) => r[0].title === 'New name');
  });
});

describe('closing the window with a note still waiting to be saved', () => {
  it('saves the note before the window goes', async () => {
    const app = await launchVelnor();
    try {
      await app.page.waitForSelector('[data-testid="library-sidebar"]');
      const ids = await makeBibleStory(app, { title: 'Last Words', notes: [{ title: 'Will', category: 'General' }] });
      await openTab(app, 'worldnotes');
      await app.page.waitForSelector('[data-testid="note-body"]');
      // In one task, so the 600 ms delay cannot have run out: type, switch panels (which drops
      // the panel, not the waiting save) and close the window through the same handshake as its
      // close button.
      await app.page.evaluate(() => {
        const body = document.querySelector('[data-testid="note-body"]');
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(body, 'Everything to the cat.');
        body.dispatchEvent(new Event('input', { bubbles: true }));
        document.querySelector('[data-testid="tab-characters"]').click();
        void window.__velnor.call('process.restart').catch(() => undefined);
      });
      await waitForRows(app, 'SELECT content FROM world_notes WHERE id = :id', { id: ids.Will }, (r) => r[0].content === 'Everything to the cat.');
    } finally {
      await app.close();
    }
  });
});
