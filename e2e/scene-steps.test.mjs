// Splitting a scene at the caret, taking it back with Undo, and merging with the next scene, in
// the real window: the rows, counts and chapter total as the core stores them.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, makeStory, openScene, openStory, query, waitForRows } from './editor-support.mjs';

const QUAY = '<p>One two three.</p><h2>Storm</h2><p>Four five.</p>';
const PIER = '<p>Six seven.</p>';

describe('splitting and merging scenes', () => {
  let app;
  let made;
  const liveScenes = () =>
    'SELECT title, content, word_count FROM scenes WHERE chapter_id = :chapter AND deleted_at IS NULL ORDER BY position;';
  const waitForScenes = (expected) =>
    waitForRows(app, liveScenes(), { chapter: made.chapterId }, (rows) => JSON.stringify(rows.map((r) => [r.title, r.content, r.word_count])) === JSON.stringify(expected));
  const chapterTotal = () => query(databaseFile(app), 'SELECT word_count FROM chapters WHERE id = :id;', { id: made.chapterId })[0].word_count;
  const editorText = () => app.page.evaluate(() => document.querySelector('[data-testid="scene-editor"] .ProseMirror').textContent);

  before(async () => {
    app = await launchVelnor();
    made = await makeStory(app, { title: 'Harbour', scenes: [{ title: 'Quay', content: QUAY }, { title: 'Pier', content: PIER }] });
    await openStory(app, 'Harbour');
    await openScene(app, made.sceneIds[0]);
  });
  after(async () => app?.close());

  it('splits at the caret, the heading there naming the new scene', async () => {
    // The caret at the start of the heading, as a click there would put it.
    await app.page.evaluate(() => {
      const { editor } = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
      let at = 0;
      editor.state.doc.descendants((node, pos) => {
        if (node.type.name === 'heading' && !at) at = pos + 1;
      });
      editor.commands.focus();
      editor.commands.setTextSelection(at);
    });
    await app.page.keyboard.down('Control');
    await app.page.keyboard.down('Shift');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.up('Shift');
    await app.page.keyboard.up('Control');

    await waitForScenes([
      ['Quay', '<p>One two three.</p>', 3],
      ['Storm', '<h2>Storm</h2><p>Four five.</p>', 3],
      ['Pier', PIER, 2],
    ]);
    assert.equal(chapterTotal(), 8);
    await app.page.waitForFunction(() => document.querySelector('[data-testid="scene-editor"] .ProseMirror').textContent === 'One two three.');
    const snap = query(databaseFile(app), 'SELECT content FROM scene_versions WHERE scene_id = :id;', { id: made.sceneIds[0] });
    assert.deepEqual(snap.map((r) => r.content), [QUAY]);
  });

  it('takes the split back with Undo', async () => {
    await app.page.click('[data-testid="editor-toolbar"] button[aria-label="Undo (Ctrl+Z)"]');
    await waitForScenes([
      ['Quay', QUAY, 6],
      ['Pier', PIER, 2],
    ]);
    assert.equal(chapterTotal(), 8);
    await app.page.waitForFunction(() => document.querySelector('[data-testid="scene-editor"] .ProseMirror h2')?.textContent === 'Storm');
  });

  it('merges with the next scene from the scene menu', async () => {
    await app.page.click('[data-testid="scene-steps-button"]');
    await app.page.click('[data-testid="merge-scene"]');
    await waitForScenes([['Quay', QUAY + PIER, 8]]);
    assert.equal(chapterTotal(), 8);
    await app.page.waitForFunction(() => document.querySelector('[data-testid="scene-editor"] .ProseMirror').textContent.endsWith('Six seven.'));
    assert.match(await editorText(), /^One two three\./);
  });

  it('takes the merge back with Ctrl+Z, the next scene live again and pending', async () => {
    await app.page.focus('[data-testid="scene-editor"] .ProseMirror');
    await app.page.keyboard.down('Control');
    await app.page.keyboard.press('z');
    await app.page.keyboard.up('Control');
    await waitForScenes([
      ['Quay', QUAY, 6],
      ['Pier', PIER, 2],
    ]);
    const pier = query(databaseFile(app), 'SELECT sync_status FROM scenes WHERE id = :id;', { id: made.sceneIds[1] });
    assert.equal(pier[0].sync_status, 'pending_push');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="scene-editor"] .ProseMirror').textContent.includes('Six seven.'));
  });
});
