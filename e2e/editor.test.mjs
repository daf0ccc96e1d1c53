// The scene editor in the real window: typing and what is stored, typed patterns, saving across
// scene changes and during saves, failed saves, focus mode, and writing sessions.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import {
  editorHtml,
  focusEnd,
  holdWriteLock,
  databaseFile,
  longScene,
  makeStory,
  openScene,
  openStory,
  saveState,
  setPreferences,
  storedScene,
  waitForRows,
  waitForSaved,
} from './editor-support.mjs';

const scenes = [
  { title: 'Blank' },
  { title: 'Patterns' },
  { title: 'Lists' },
  { title: 'Scene A', content: '<p>Alpha stays here.</p>' },
  { title: 'Scene B', content: '<p>Bravo is untouched.</p>' },
  { title: 'Busy disk' },
  { title: 'Failing disk' },
  { title: 'Long', content: longScene(5000) },
  { title: 'Shrinking', content: longScene(400) },
];

describe('the scene editor', () => {
  let app;
  let ids;
  const id = (title) => ids.sceneIds[scenes.findIndex((s) => s.title === title)];

  before(async () => {
    // A clock that stands still: no snapshot is due while these tests run.
    app = await launchVelnor({ env: { VELNOR_FAKE_CLOCK: 'now' } });
    ids = await makeStory(app, { title: 'The Lighthouse', scenes });
    await openStory(app, 'The Lighthouse');
  });
  after(async () => app?.close());

  it('stores typed text and its word count after the autosave delay', async () => {
    await openScene(app, id('Blank'));
    const { page } = app;
    const empty = await page.evaluate(() => {
      const p = document.querySelector('[data-testid="scene-editor"] .ProseMirror p');
      return { placeholder: p.getAttribute('data-placeholder'), shown: p.classList.contains('is-editor-empty') };
    });
    assert.deepEqual(empty, { placeholder: 'Begin your scene…', shown: true });
    assert.equal(await page.$eval('button[title="Undo (Ctrl+Z)"]', (b) => b.disabled), true);

    await focusEnd(app);
    await page.keyboard.type('The tide came in.');
    assert.equal(await page.$eval('[data-testid="editor-word-count"]', (e) => e.textContent), '4 words');
    await waitForSaved(app);
    assert.deepEqual(storedScene(app, id('Blank')), { content: '<p>The tide came in.</p>', word_count: 4 });
    assert.equal(await page.$eval('button[title="Undo (Ctrl+Z)"]', (b) => b.disabled), false);
  });

  it('gives the hyphens back on Backspace after an em dash, and makes a rule of "---"', async () => {
    await openScene(app, id('Patterns'));
    const { page } = app;
    await focusEnd(app);
    await page.keyboard.type('Wait--');
    assert.match(await editorHtml(app), /<p>Wait—<\/p>/);
    await page.keyboard.press('Backspace');
    assert.match(await editorHtml(app), /<p>Wait--<\/p>/);
    await page.keyboard.press('Enter');
    await page.keyboard.type('---');
    await page.keyboard.type('After');
    await waitForSaved(app);
    assert.equal(storedScene(app, id('Patterns')).content, '<p>Wait--</p><hr><p>After</p>');
  });

  it('makes a heading, a list and a quote from typed patterns', async () => {
    await openScene(app, id('Lists'));
    const { page } = app;
    await focusEnd(app);
    await page.keyboard.type('## Night');
    await page.keyboard.press('Enter');
    await page.keyboard.type('- rope');
    await page.keyboard.press('Enter');
    await page.keyboard.type('lamp');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('> Quiet now, "she" said...');
    await waitForSaved(app);
    assert.deepEqual(storedScene(app, id('Lists')), {
      content:
        '<h2>Night</h2><ul><li><p>rope</p></li><li><p>lamp</p></li></ul><blockquote><p>Quiet now, “she” said…</p></blockquote>',
      word_count: 7,
    });
  });

  it('saves a change to its own scene when another scene is opened within the delay', async () => {
    await setPreferences(app, { auto_save_interval: 2000 });
    try {
      await openScene(app, id('Scene A'));
      const before = storedScene(app, id('Scene B'));
      await focusEnd(app);
      await app.page.keyboard.type(' Added.');
      await app.call('library.setActiveScene', { id: id('Scene B') });
      await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: id('Scene A') }, (rows) =>
        rows[0]?.content === '<p>Alpha stays here. Added.</p>',
      );
      assert.match(await editorHtml(app), /Bravo is untouched\./);
      await waitForSaved(app);
      assert.deepEqual(storedScene(app, id('Scene B')), before);
      assert.equal(storedScene(app, id('Scene A')).word_count, 4);
    } finally {
      await setPreferences(app, { auto_save_interval: 800 });
    }
  });

  it('keeps what is typed while a save waits for the disk, and saves it next', async () => {
    await openScene(app, id('Busy disk'));
    const { page } = app;
    await focusEnd(app);
    const lock = await holdWriteLock(databaseFile(app));
    try {
      await page.keyboard.type('first');
      await page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent === 'Saving…');
      await page.keyboard.type(' second');
      assert.equal(await saveState(app), 'Saving…', 'the second word was typed during the save');
    } finally {
      await lock.release();
    }
    await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: id('Busy disk') }, (rows) =>
      rows[0]?.content === '<p>first second</p>',
    );
    await waitForSaved(app);
    assert.match(await editorHtml(app), /<p>first second<\/p>/);
  });

  it('shows the text as not saved, with the reason, after a failed save, and saves the whole text with the next change', async () => {
    await openScene(app, id('Failing disk'));
    const { page } = app;
    await focusEnd(app);
    const lock = await holdWriteLock(databaseFile(app));
    try {
      await page.keyboard.type('kept');
      await page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent === 'Saving…');
      // The database gives up waiting for the lock: the save fails.
      await page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent?.startsWith('Not saved: '), { timeout: 15_000 });
      assert.match(await saveState(app), /^Not saved: .*lock/i);
    } finally {
      await lock.release();
    }
    // The failed text may be stored by its retry first; the next change saves the whole text.
    await page.keyboard.type('!');
    await waitForSaved(app);
    assert.deepEqual(storedScene(app, id('Failing disk')), { content: '<p>kept!</p>', word_count: 1 });
  });

  it('records a session of 0 words for a long scene left unchanged, and 0 when words were deleted', async () => {
    await openScene(app, id('Long'));
    assert.equal(await app.page.$eval('[data-testid="editor-word-count"]', (e) => e.textContent), '5,000 words');
    await openScene(app, id('Shrinking'));
    const sessions = await waitForRows(
      app,
      'SELECT words_written, ended_at FROM writing_sessions WHERE scene_id = :id;',
      { id: id('Long') },
      (rows) => rows.length === 1 && rows[0].ended_at !== null,
    );
    assert.equal(sessions[0].words_written, 0);

    // Delete the last paragraph of "Shrinking", then leave it.
    await app.page.evaluate(() => {
      const paragraphs = document.querySelectorAll('[data-testid="scene-editor"] .ProseMirror p');
      const last = paragraphs[paragraphs.length - 1];
      const range = document.createRange();
      range.selectNodeContents(last);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    });
    await app.page.keyboard.press('Backspace');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="editor-word-count"]').textContent === '380 words');
    await openScene(app, id('Blank'));
    const shrunk = await waitForRows(
      app,
      'SELECT words_written, ended_at FROM writing_sessions WHERE scene_id = :id;',
      { id: id('Shrinking') },
      (rows) => rows.length === 1 && rows[0].ended_at !== null,
    );
    assert.equal(shrunk[0].words_written, 0);
    assert.equal(storedScene(app, id('Shrinking')).word_count, 380);
  });

  it('loads text changed from outside while nothing is unsaved, with a fresh undo history', async () => {
    await openScene(app, id('Scene B'));
    await app.call('library.updateScene', { id: id('Scene B'), fields: { content: '<p>Pulled from another device.</p>', word_count: 4 } });
    await app.page.waitForFunction(() =>
      document.querySelector('[data-testid="scene-editor"] .ProseMirror').textContent.includes('another device'),
    );
    assert.equal(await app.page.$eval('[data-testid="editor-word-count"]', (e) => e.textContent), '4 words');
    assert.equal(await app.page.$eval('button[title="Undo (Ctrl+Z)"]', (b) => b.disabled), true);
    assert.equal(await saveState(app), 'Saved');
  });

  it('covers the window in focus mode with F11, and leaves it with "Exit Focus"', async () => {
    await openScene(app, id('Blank'));
    const { page } = app;
    await focusEnd(app);
    await page.keyboard.press('F11');
    await page.waitForSelector('[data-testid="scene-editor"][data-focus-mode]');
    const focused = await page.evaluate(() => {
      const view = document.querySelector('[data-testid="scene-editor"]').getBoundingClientRect();
      return {
        covers: view.left === 0 && view.top === 0 && view.width === window.innerWidth && view.height === window.innerHeight,
        toolbar: !!document.querySelector('[data-testid="editor-toolbar"]'),
        goal: !!document.querySelector('[data-testid="goal-indicator"]'),
        exit: document.querySelector('button[title="Exit focus mode (F11)"]')?.textContent,
      };
    });
    assert.deepEqual(focused, { covers: true, toolbar: false, goal: false, exit: 'Exit Focus' });
    // Writing goes on as usual, and the mode stays on in another scene.
    await page.keyboard.type(' Still here.');
    await waitForSaved(app);
    assert.match(storedScene(app, id('Blank')).content, /Still here\./);
    await openScene(app, id('Patterns'));
    assert.notEqual(await page.$('[data-testid="scene-editor"][data-focus-mode]'), null);

    await page.click('button[title="Exit focus mode (F11)"]');
    await page.waitForSelector('[data-testid="editor-toolbar"]');
    assert.equal(await page.$('[data-testid="scene-editor"][data-focus-mode]'), null);
  });

  it('keeps the line being written in the middle of the writing area in typewriter mode', async () => {
    await openScene(app, id('Long'));
    const { page } = app;
    await focusEnd(app);
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyT');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await page.waitForSelector('[data-testid="typewriter-space"]');
    await page.keyboard.type(' Onward');
    // Smooth scrolling brings the caret's line to the middle over several frames, and may start a
    // few frames after the keys: wait for the line to be there, or report where it stayed.
    const where = () => {
      const area = document.querySelector('[data-testid="editor-scroll"]');
      const caret = window.getSelection().getRangeAt(0).getBoundingClientRect();
      const box = area.getBoundingClientRect();
      const line = caret.top - box.top;
      const middle = area.clientHeight / 2;
      return { offset: Math.abs(line - middle), line, middle, scrollTop: area.scrollTop, scrollable: area.scrollHeight - area.clientHeight };
    };
    const centred = await page
      .waitForFunction(`(${where})().offset < 40`, { polling: 'raf', timeout: 10_000 })
      .then(
        () => true,
        () => false,
      );
    const stayed = await page.evaluate(where);
    assert.ok(centred, `the caret is ${stayed.offset}px from the middle: ${JSON.stringify(stayed)}`);
    await page.click('button[title="Typewriter mode on — click to disable"]');
    await page.waitForFunction(() => !document.querySelector('[data-testid="typewriter-space"]'));
    await waitForSaved(app);
  });
});
