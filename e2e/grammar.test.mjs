// Grammar and style checking in the real window: a finding underlined and explained, its
// suggestion applied as one undo step and stored, "Ignore" and switching a rule off, a story in
// another language left unchecked with a note, and no request leaving the program meanwhile.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { focusEnd, makeStory, openScene, openStory, storedScene, waitForRows, waitForSaved } from './editor-support.mjs';

const findingSelector = '[data-testid="scene-editor"] .ProseMirror .velnor-grammar';

async function waitForFinding(app, text) {
  await app.page.waitForFunction(
    (selector, t) => [...document.querySelectorAll(selector)].some((el) => el.textContent === t),
    { timeout: 30_000 },
    findingSelector,
    text,
  );
}

async function openCardOn(app, text) {
  const box = await app.page.evaluate(
    (selector, t) => {
      const el = [...document.querySelectorAll(selector)].find((e) => e.textContent === t);
      const r = el.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    },
    findingSelector,
    text,
  );
  await app.page.mouse.click(box.x, box.y, { button: 'right' });
  await app.page.waitForSelector('[data-testid="grammar-card"]', { timeout: 5_000 });
}

async function type(app, sceneId, text) {
  await openScene(app, sceneId);
  await focusEnd(app);
  await app.page.keyboard.type(text);
  await waitForSaved(app);
}

describe('grammar and style checking', () => {
  let app;
  let ids;
  before(async () => {
    app = await launchVelnor();
    ({ sceneIds: ids } = await makeStory(app, { title: 'Harbour', scenes: [{ title: 'Apply' }, { title: 'Ignore' }] }));
    await openStory(app, 'Harbour');
  });
  after(async () => {
    await app?.close();
  });

  it('underlines a finding, explains it, and applies its suggestion as one undo step', async () => {
    await type(app, ids[0], 'Their is a problem here.');
    await waitForFinding(app, 'Their');
    await openCardOn(app, 'Their');
    const message = await app.page.$eval('[data-testid="grammar-message"]', (el) => el.textContent);
    assert.match(message, /there/i);
    const suggestions = await app.page.$$eval('[data-testid="grammar-suggestion"]', (els) => els.map((el) => el.textContent));
    assert.ok(suggestions.includes('There'), suggestions.join(', '));
    await app.page.evaluate(() => [...document.querySelectorAll('[data-testid="grammar-suggestion"]')].find((el) => el.textContent === 'There').click());
    await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: ids[0] }, (rows) => rows[0]?.content === '<p>There is a problem here.</p>');
    await app.page.waitForFunction((selector) => !document.querySelector(selector), { timeout: 10_000 }, findingSelector);

    await app.page.keyboard.down('Control');
    await app.page.keyboard.press('z');
    await app.page.keyboard.up('Control');
    await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: ids[0] }, (rows) => rows[0]?.content === '<p>Their is a problem here.</p>');
    // Checked again after the undo, and nothing of the checking entered the stored text.
    await waitForFinding(app, 'Their');
    assert.equal(storedScene(app, ids[0]).content, '<p>Their is a problem here.</p>');
  });

  it('"Ignore" hides the finding in its scene, and a rule switched off stays off', async () => {
    await type(app, ids[1], 'This is an test. I went to to the shop.');
    await waitForFinding(app, 'an');
    await openCardOn(app, 'an');
    await app.page.click('[data-testid="grammar-ignore"]');
    await app.page.waitForFunction(
      (selector) => ![...document.querySelectorAll(selector)].some((el) => el.textContent === 'an'),
      { timeout: 5_000 },
      findingSelector,
    );
    await waitForFinding(app, 'to to');
    const rule = await app.page.evaluate(
      (selector) => [...document.querySelectorAll(selector)].find((el) => el.textContent === 'to to').dataset.grammarRule,
      findingSelector,
    );
    await openCardOn(app, 'to to');
    await app.page.click('[data-testid="grammar-rule-off"]');
    await app.page.waitForFunction((selector) => !document.querySelector(selector), { timeout: 10_000 }, findingSelector);
    const stored = (await app.call('settings.snapshot')).set;
    assert.deepEqual(stored.grammar_rules_off, [rule]);
  });

  it('makes no request outside the program while checking', async () => {
    // The checker's binary travels inside its worker's script, as a data: address.
    const outside = (names) => names.filter((name) => !name.startsWith('velnor://app/') && !name.startsWith('data:'));
    const pageResources = await app.page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
    assert.deepEqual(outside(pageResources), []);
    const workers = app.page.workers();
    assert.ok(workers.length >= 1, 'the checker runs in a worker');
    for (const worker of workers) {
      const names = await worker.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
      assert.deepEqual(outside(names), []);
    }
    assert.ok(!app.logs.join('').includes('refused a request of the page'));
  });

  it('leaves a story in a language it does not know unchecked, with a note', async () => {
    const { storyId, sceneIds } = await makeStory(app, { title: 'Hafen', scenes: [{ title: 'Eins' }] });
    await app.call('library.updateStory', { id: storyId, fields: { language: 'de-DE' } });
    await app.call('library.setActiveStory', { id: storyId });
    await type(app, sceneIds[0], 'Their is a problem here.');
    await app.page.waitForSelector('[data-testid="grammar-note"]', { timeout: 5_000 });
    assert.equal(await app.page.$eval('[data-testid="grammar-note"]', (el) => el.textContent), 'Grammar checking knows English only');
    assert.equal(await app.page.$(findingSelector), null);
  });
});
