// Find and replace, the cross-scene search, the version history and the scene details panel in
// the real window, with what reaches the database.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, makeStory, openScene, openStory, prose, query, storedScene, waitForRows, waitForSaved } from './editor-support.mjs';

async function chord(app, keys) {
  for (const k of keys) await app.page.keyboard.down(k);
  for (const k of [...keys].reverse()) await app.page.keyboard.up(k);
}
const counter = (app) => app.page.evaluate(() => document.querySelector('[data-testid="find-counter"]')?.textContent ?? null);
const clickTitled = (app, title) => app.page.click(`button[title="${title}"]`);
async function clickText(app, selector, text) {
  await app.page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].some((el) => el.textContent === t),
    { timeout: 10_000 },
    selector,
    text,
  );
  await app.page.evaluate((s, t) => [...document.querySelectorAll(s)].find((el) => el.textContent === t).click(), selector, text);
}

describe('find, search, history and details', () => {
  let app;
  let ids;
  let storyId;

  before(async () => {
    app = await launchVelnor();
    const scenes = [
      { title: 'Arrival', content: '<p>The cat. Then the end.</p>' },
      { title: 'Bold', content: '<p>A <strong>cat</strong> sat by a cat.</p>' },
      { title: 'Names', content: '<p>Tom &amp; Jerry on the quay</p>' },
      ...Array.from({ length: 21 }, (_, i) => ({ title: `Tide ${i + 1}`, content: '<p>the tide turned</p>' })),
    ];
    const made = await makeStory(app, { title: 'Harbour Town', scenes });
    ids = made.sceneIds;
    storyId = made.storyId;
    await openStory(app, 'Harbour Town');
    await openScene(app, ids[0]);
  });
  after(async () => app?.close());

  it('counts "the" three times and Next selects the start of Then', async () => {
    await chord(app, ['Control', 'KeyF']);
    await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="find-query"]'));
    await app.page.keyboard.type('the');
    assert.equal(await counter(app), '1/3');
    await app.page.keyboard.press('Enter');
    assert.equal(await counter(app), '2/3');
    // The tint's box lies on the letters "The" of "Then", and only on them.
    const tint = await app.page.evaluate(() => {
      const layer = document.querySelector('[data-testid="find-tint"]');
      const boxes = [...layer.querySelectorAll('.velnor-find-current')].map((b) => b.getBoundingClientRect());
      const prose = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
      const node = [...prose.querySelectorAll('p')].find((p) => p.textContent.includes('Then')).firstChild;
      const range = document.createRange();
      const at = node.textContent.indexOf('Then');
      range.setStart(node, at);
      range.setEnd(node, at + 3);
      const letters = range.getBoundingClientRect();
      const near = (a, b) => Math.abs(a - b) < 1;
      return {
        text: layer.dataset.text,
        boxes: boxes.length,
        onLetters: near(boxes[0].left, letters.left) && near(boxes[0].right, letters.right) && near(boxes[0].top, letters.top),
      };
    });
    assert.deepEqual(tint, { text: 'The', boxes: 1, onLetters: true });
    await app.page.keyboard.down('Shift');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.up('Shift');
    assert.equal(await counter(app), '3/3');
    await app.page.keyboard.press('Escape');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="find-panel"]'));
  });

  it('replaces a bold cat by a bold dog, saved like typing and kept across scenes', async () => {
    await openScene(app, ids[1]);
    await chord(app, ['Control', 'KeyH']);
    await clickTitled(app, 'Find in scene (Ctrl+F)');
    await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="find-query"]'));
    await app.page.keyboard.type('cat');
    await app.page.type('[data-testid="find-replacement"]', 'dog');
    await clickText(app, '[data-testid="find-panel"] button', 'Replace');
    assert.equal(await counter(app), '1/1');
    await waitForSaved(app);
    assert.equal(storedScene(app, ids[1]).content, '<p>A <strong>dog</strong> sat by a cat.</p>');
    await clickText(app, '[data-testid="find-panel"] button', 'All');
    assert.equal(await counter(app), null);
    await openScene(app, ids[0]);
    await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: ids[1] }, (r) => r[0].content === '<p>A <strong>dog</strong> sat by a dog.</p>');
    await clickTitled(app, 'Close');
  });

  it('searches all scenes in the core: entities decoded, twenty at most, a click opens the scene', async () => {
    await chord(app, ['Control', 'Shift', 'KeyF']);
    await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="scene-search-query"]'));
    const listText = () => app.page.$eval('[data-testid="scene-search-results"]', (el) => el.textContent);
    await app.page.keyboard.type('a');
    assert.equal(await listText(), 'Type at least 2 characters to search.');
    await app.page.keyboard.type('mp');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="scene-search-results"]').textContent === 'No results found.');
    await app.page.click('[data-testid="scene-search-query"]', { clickCount: 3 });
    await app.page.keyboard.type('& jer');
    await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="scene-search-result"]').length === 1);
    assert.equal(await listText(), 'NamesChapter OneTom & Jerry on the quay');
    await app.page.click('[data-testid="scene-search-query"]', { clickCount: 3 });
    await app.page.keyboard.type('tide');
    await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="scene-search-result"]').length === 20);
    const titles = await app.page.$$eval('[data-testid="scene-search-result"]', (rows) => rows.map((r) => r.textContent.split('Chapter')[0]));
    assert.equal(titles.at(-1), 'Tide 20');
    await clickText(app, '[data-testid="scene-search-result"]', 'Tide 7Chapter Onethe tide turned');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="scene-search"]'));
    assert.equal((await app.call('library.snapshot')).set.activeSceneId, ids[3 + 6]);
  });

  it('can be used in focus mode, drawn above the full-window editor', async () => {
    await app.page.keyboard.press('F11');
    await app.page.waitForSelector('[data-focus-mode]');
    await chord(app, ['Control', 'Shift', 'KeyF']);
    await app.page.waitForSelector('[data-testid="scene-search"]');
    const onTop = await app.page.$eval('[data-testid="scene-search-query"]', (el) => {
      const r = el.getBoundingClientRect();
      return el.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
    });
    assert.equal(onTop, true);
    await app.page.keyboard.press('Escape');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="scene-search"]'));
    await app.page.keyboard.press('F11');
    await app.page.waitForFunction(() => !document.querySelector('[data-focus-mode]'));
  });

  it('shows ages, restores a 300-word version at once and saves 300 words', async () => {
    const scene = ids[2];
    await openScene(app, scene);
    const longText = prose(1000);
    await app.call('library.updateScene', { id: scene, fields: { content: longText, word_count: 1000 } });
    await app.page.waitForFunction(() => document.querySelector('[data-testid="editor-word-count"]').textContent.startsWith('1,000'));
    const now = Date.now();
    const ages = [[90, 300], [100 * 60, 12], [40 * 3600, 12], [50 * 3600, null]];
    for (const [seconds, words] of ages) {
      const content = words === 300 ? prose(300, 3) : '<p>older</p>';
      query(
        databaseFile(app),
        'INSERT INTO scene_versions (id, scene_id, content, word_count, saved_at) VALUES (:id, :scene, :content, :words, :at);',
        { id: randomUUID(), scene, content, words: words ?? 0, at: new Date(now - seconds * 1000).toISOString() },
      );
    }
    await clickTitled(app, 'Version history');
    await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="version-row"]').length === 4);
    const rows = await app.page.$$eval('[data-testid="version-row"]', (r) => r.map((x) => x.textContent));
    assert.deepEqual(rows, ['2 minutes ago300 words', 'about 2 hours ago12 words', '1 day ago12 words', '2 days ago0 words']);
    await app.page.click('[data-testid="version-row"]');
    await app.call('test.scriptAnswers', { answers: [true] });
    await clickText(app, 'button', 'Restore this version');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="version-history"]'));
    assert.equal(await app.page.$eval('[data-testid="editor-word-count"]', (el) => el.textContent), '300 words');
    assert.equal((await app.call('test.recorded')).at(-1).text, 'Restore this version? Your current content will be overwritten.');
    await waitForRows(app, 'SELECT word_count FROM scenes WHERE id = :id;', { id: scene }, (r) => r[0].word_count === 300);
  });

  it('saves details: a chosen POV character, and a cleared mood as nothing', async () => {
    const mara = await app.call('bible.createCharacter', { storyId, fields: { name: 'Mara' } });
    await app.page.waitForFunction(() => [...document.querySelectorAll('[data-testid="scene-details"] option')].some((o) => o.text === 'Mara'));
    const select = await app.page.evaluateHandle(() =>
      [...document.querySelectorAll('[data-testid="scene-details"] select')].find((s) => [...s.options].some((o) => o.text === 'Mara')),
    );
    await select.select(mara.id);
    const scene = ids[2];
    await waitForRows(app, 'SELECT pov_character_id FROM scenes WHERE id = :id;', { id: scene }, (r) => r[0].pov_character_id === mara.id);
    const mood = await app.page.$('[data-testid="scene-details"] input[placeholder="tense, romantic…"]');
    await mood.type('tense');
    await app.page.click('[data-testid="scene-details"] h2');
    await waitForRows(app, 'SELECT mood FROM scenes WHERE id = :id;', { id: scene }, (r) => r[0].mood === 'tense');
    await mood.click({ clickCount: 3 });
    await app.page.keyboard.press('Backspace');
    await app.page.click('[data-testid="scene-details"] h2');
    await waitForRows(app, 'SELECT mood IS NULL AS empty FROM scenes WHERE id = :id;', { id: scene }, (r) => r[0].empty === 1);
  });
});
