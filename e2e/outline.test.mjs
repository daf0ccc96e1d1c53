// The outline in the real window: a cell edited in place is stored in the scene's row, a status
// chosen there shows in the navigator, and the keyboard walks the cells.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, makeStory, openStory, query, waitForRows } from './editor-support.mjs';
import { toLibrary } from './library-support.mjs';

describe('the outline', () => {
  let app;
  let made;
  const row = (id) => `[data-testid="outline-row"][data-scene-id="${id}"]`;

  before(async () => {
    app = await launchVelnor();
    made = await makeStory(app, { title: 'Harbour', scenes: [{ title: 'Quay', content: '<p>One two</p>' }, { title: 'Pier' }] });
    await app.call('library.updateScene', { id: made.sceneIds[1], fields: { notes: 'Old line\nkept below' } });
    await openStory(app, 'Harbour');
    await app.page.click('#story-tab-outline');
    await app.page.waitForSelector(row(made.sceneIds[1]));
  });
  after(async () => app?.close());

  it('stores a cell edited in place', async () => {
    const synopsis = `${row(made.sceneIds[1])} input[aria-label^="Synopsis"]`;
    await app.page.click(synopsis, { clickCount: 3 });
    await app.page.keyboard.type('Ships leave at dawn');
    await app.page.keyboard.press('Enter');
    await waitForRows(app, 'SELECT notes FROM scenes WHERE id = :id;', { id: made.sceneIds[1] }, (rows) => rows[0]?.notes === 'Ships leave at dawn\nkept below');
  });

  it('sets a status the navigator shows', async () => {
    await app.page.select(`${row(made.sceneIds[0])} [data-testid="outline-status"]`, 'revised');
    await waitForRows(app, 'SELECT status FROM scenes WHERE id = :id;', { id: made.sceneIds[0] }, (rows) => rows[0]?.status === 'revised');
    await app.page.click('#story-tab-structure');
    await app.page.waitForSelector(`[data-testid="scene-row"][data-scene-id="${made.sceneIds[0]}"] [data-testid="scene-status"][data-status="revised"]`);
    // Filtered by that status, the navigator shows that scene alone; "All" brings the other back.
    await app.page.select('[data-testid="navigator-filter"] select', 'revised');
    await app.page.waitForFunction((other) => !document.querySelector(`[data-testid="scene-row"][data-scene-id="${other}"]`), {}, made.sceneIds[1]);
    assert.ok(await app.page.$(`[data-testid="scene-row"][data-scene-id="${made.sceneIds[0]}"]`));
    await app.page.select('[data-testid="navigator-filter"] select', '');
    await app.page.waitForSelector(`[data-testid="scene-row"][data-scene-id="${made.sceneIds[1]}"]`);
    // And so does the corkboard.
    await app.page.click('#story-tab-corkboard');
    await app.page.waitForSelector(`[data-testid="board-card"][data-scene-id="${made.sceneIds[1]}"]`);
    await app.page.select('[data-testid="panel-corkboard"] [data-testid="status-filter"]', 'revised');
    await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="board-card"]').length === 1);
    assert.ok(await app.page.$(`[data-testid="board-card"][data-scene-id="${made.sceneIds[0]}"] [data-testid="card-status"]`));
  });

  it('walks the cells with the arrow keys and edits the one reached', async () => {
    await app.page.click('#story-tab-outline');
    await app.page.waitForSelector(row(made.sceneIds[0]));
    await app.page.focus(`${row(made.sceneIds[0])} [role="gridcell"]`);
    await app.page.keyboard.press('ArrowDown');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.down('Control');
    await app.page.keyboard.press('a');
    await app.page.keyboard.up('Control');
    await app.page.keyboard.type('Jetty');
    await app.page.keyboard.press('Enter');
    await waitForRows(app, 'SELECT title FROM scenes WHERE id = :id;', { id: made.sceneIds[1] }, (rows) => rows[0]?.title === 'Jetty');
    const titles = query(databaseFile(app), 'SELECT title FROM scenes WHERE deleted_at IS NULL ORDER BY position;').map((r) => r.title);
    assert.deepEqual(titles, ['Quay', 'Jetty']);
  });

  it('gives a scene a label the writer made', async () => {
    await app.page.click('[data-testid="labels-button"]');
    await app.page.type('[data-testid="new-label"]', 'Maybe cut');
    await app.page.keyboard.press('Enter');
    const option = await app.page.waitForSelector(`${row(made.sceneIds[0])} [data-testid="outline-status"] option:nth-child(5)`);
    const id = await option.evaluate((o) => o.value);
    await app.page.select(`${row(made.sceneIds[0])} [data-testid="outline-status"]`, id);
    await waitForRows(app, 'SELECT status FROM scenes WHERE id = :id;', { id: made.sceneIds[0] }, (rows) => rows[0]?.status === id);
    const labels = JSON.parse(query(databaseFile(app), 'SELECT scene_labels FROM stories WHERE id = :id;', { id: made.storyId })[0].scene_labels);
    assert.deepEqual(labels.map((l) => [l.id, l.name]), [[id, 'Maybe cut']]);
  });

  it('counts the story’s scenes per status on its card', async () => {
    await toLibrary(app);
    await app.page.waitForFunction(() => {
      const items = [...document.querySelectorAll('[data-testid="story-status-counts"] li')];
      return items.map((li) => li.textContent.trim()).join('|') === 'To do 1|Maybe cut 1';
    });
  });
});
