// A long story in the navigator, in the real window: rows far from the panel's visible part are
// not drawn, yet the panel scrolls its whole length, a scroll draws the rows it reaches, the
// focused row stays drawn and focused wherever the panel goes, and each row tells its place.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { makeStory, openStory, toLibrary } from './library-support.mjs';

const BODY = '[data-testid="structure-body"]';

describe('the navigator of a long story', () => {
  let app;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
  });
  after(async () => app?.close());
  beforeEach(async () => toLibrary(app));

  it('draws the rows near view, scrolls the whole story, and keeps the focused row', async () => {
    const chapters = Array.from({ length: 12 }, (_, c) => ({
      title: `Ch${c + 1}`,
      scenes: Array.from({ length: 25 }, (_, s) => ({ title: `c${c + 1}s${s + 1}` })),
    }));
    const ids = await makeStory(app, { title: 'Very long', chapters });
    await app.call('library.loadStories');
    await openStory(app, 'Very long');
    const first = `[data-scene-id="${ids.c1s1}"]`;
    const last = `[data-scene-id="${ids.c12s25}"]`;
    await app.page.waitForSelector(first);

    // 300 scenes in 12 chapters: far fewer rows drawn, the full height there to scroll.
    const drawn = await app.page.$$eval('[data-testid="scene-row"]', (rows) => rows.length);
    assert.ok(drawn > 10 && drawn < 200, `${drawn} scene rows drawn`);
    assert.equal(await app.page.$(last), null);
    const height = await app.page.$eval(BODY, (el) => el.scrollHeight);
    assert.ok(height >= 12 * 32 + 300 * 28, `the panel scrolls ${height} px`);
    assert.deepEqual(
      await app.page.$eval(first, (el) => [el.getAttribute('role'), el.getAttribute('aria-posinset'), el.getAttribute('aria-setsize')]),
      ['listitem', '1', '25'],
    );

    // The focused first row stays drawn and focused when the panel goes to the end.
    await app.page.$eval(`${first} [data-testid="scene-title"]`, (el) => el.focus());
    await app.page.$eval(BODY, (el) => (el.scrollTop = el.scrollHeight));
    await app.page.waitForSelector(last);
    assert.equal(await app.page.$(`[data-scene-id="${ids.c6s1}"]`), null, 'the middle is not drawn');
    assert.equal(
      await app.page.evaluate((sel) => document.activeElement === document.querySelector(`${sel} [data-testid="scene-title"]`), first),
      true,
    );
    // The last row stands at the foot of the panel, where the rows above it put it.
    const [lastBox, bodyBox] = await Promise.all([
      app.page.$eval(last, (el) => el.getBoundingClientRect().bottom),
      app.page.$eval(BODY, (el) => el.getBoundingClientRect().bottom),
    ]);
    assert.ok(Math.abs(bodyBox - 8 - lastBox) <= 1, `last row's foot ${lastBox}, panel's ${bodyBox}`);
    assert.equal(await app.page.$eval(last, (el) => el.getAttribute('aria-posinset')), '25');
  });

  it('scrolls while a scene is dragged to the panel\'s foot and drops it among rows drawn on the way', async () => {
    const chapters = Array.from({ length: 8 }, (_, c) => ({
      title: `Far${c + 1}`,
      scenes: Array.from({ length: 20 }, (_, s) => ({ title: `f${c + 1}s${s + 1}` })),
    }));
    const ids = await makeStory(app, { title: 'Far drop', chapters });
    await app.call('library.loadStories');
    await openStory(app, 'Far drop');
    const grip = `[data-scene-id="${ids.f1s1}"] [data-testid="scene-grip"]`;
    await app.page.waitForSelector(grip);
    await app.page.hover(grip);
    const from = await (await app.page.$(grip)).boundingBox();
    await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await app.page.mouse.down();
    await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 + 8, { steps: 2 });
    await app.page.waitForSelector('[data-testid="scene-row"][data-dragging]');

    // Held at the panel's foot the list scrolls on, drawing the far chapters as it goes.
    const body = await (await app.page.$(BODY)).boundingBox();
    await app.page.mouse.move(body.x + body.width / 2, body.y + body.height - 4, { steps: 4 });
    await app.page.waitForSelector(`[data-scene-id="${ids.f8s10}"]`, { timeout: 20_000 });
    await app.page.mouse.move(body.x + body.width / 2, body.y + body.height / 2, { steps: 4 });
    const target = await app.page.waitForSelector('[data-testid="scene-row"][data-drop-over]');
    const into = await target.evaluate((el) => el.closest('[data-chapter-id]').dataset.chapterId);
    assert.notEqual(into, ids.Far1);
    await app.page.mouse.up();
    await app.page.waitForSelector(`[data-chapter-id="${into}"] [data-scene-id="${ids.f1s1}"]`);
  });
});
