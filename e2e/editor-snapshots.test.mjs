// Snapshots in the real window, on the core's clock moved by the test: none without a save,
// the first save 30 minutes after the editor view opened takes one, and a sixth removes the
// oldest.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, focusEnd, makeStory, openScene, openStory, query, waitForRows, waitForSaved } from './editor-support.mjs';

const THIRTY_MINUTES = 30 * 60 * 1000;

describe('snapshots of the open scene', () => {
  let app;
  let sceneId;
  const snapshots = () =>
    query(databaseFile(app), 'SELECT content FROM scene_versions WHERE scene_id = :id ORDER BY saved_at;', { id: sceneId }).map(
      (r) => r.content,
    );

  before(async () => {
    app = await launchVelnor({ env: { VELNOR_FAKE_CLOCK: '2024-05-01T09:00:00.000Z' } });
    const made = await makeStory(app, { title: 'Harbour', scenes: [{ title: 'Quay' }] });
    sceneId = made.sceneIds[0];
    await openStory(app, 'Harbour');
    await openScene(app, sceneId);
    await focusEnd(app);
  });
  after(async () => app?.close());

  // The words go in as one input, as a paste or an input method would send them: typed key by
  // key on a loaded machine, a pause between two keys can outlast the autosave delay and store
  // half a word, which would then be the snapshot.
  // Done when the stored scene holds every word typed so far and the status bar says so: both
  // stay true once reached, so no short-lived state has to be caught on a loaded machine.
  let typed = '';
  async function typeAndSave(text) {
    typed += text;
    await app.page.keyboard.sendCharacter(text);
    await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (rows) => rows[0]?.content === `<p>${typed}</p>`, 30_000);
    await waitForSaved(app, 30_000);
  }

  it('takes none before 30 minutes, nor after 30 minutes without a save', async () => {
    await typeAndSave('One');
    await app.call('test.advanceClock', { ms: THIRTY_MINUTES - 1000 });
    await typeAndSave(' two');
    assert.deepEqual(snapshots(), []);
    await app.call('test.advanceClock', { ms: 1000 });
    assert.deepEqual(snapshots(), []);
  });

  it('takes one with the first save once 30 minutes have passed, holding the text just saved', async () => {
    await typeAndSave(' three');
    assert.deepEqual(snapshots(), ['<p>One two three</p>']);
    await typeAndSave(' four');
    assert.equal(snapshots().length, 1);
  });

  it('keeps five: the sixth snapshot removes the oldest', async () => {
    for (const word of [' five', ' six', ' seven', ' eight', ' nine']) {
      await app.call('test.advanceClock', { ms: THIRTY_MINUTES });
      await typeAndSave(word);
    }
    assert.deepEqual(snapshots(), [
      '<p>One two three four five</p>',
      '<p>One two three four five six</p>',
      '<p>One two three four five six seven</p>',
      '<p>One two three four five six seven eight</p>',
      '<p>One two three four five six seven eight nine</p>',
    ]);
  });
});
