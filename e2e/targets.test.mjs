// Targets in the real window: a deadline's daily quota on the story card and in the status row,
// a past deadline offered to be moved, the writing days saved from the story dialog, a chapter's
// word target in the navigator and on the corkboard, a goal session reaching its goal, and the
// progress view with its table.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { openTab } from './bible-support.mjs';
import { openScene } from './editor-support.mjs';
import { clickButton, makeStory, openStory, toLibrary, waitForText, writeSession } from './library-support.mjs';

const NAV = '[data-testid="structure-navigator"]';
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

/** The local date `days` from today as an ISO date, and as the card writes it. */
function dayFromToday(days) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const iso = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  return { iso, long: `${d.getDate()} ${MONTHS[d.getMonth()]} ${d.getFullYear()}` };
}

async function cardQuota(app, title) {
  await app.page.waitForFunction(
    (t) => [...document.querySelectorAll('[data-testid="story-card"]')].some((c) => c.querySelector('[data-testid="story-title"]')?.textContent.trim() === t && c.querySelector('[data-testid="story-quota"]')),
    { timeout: 5000 },
    title,
  );
  return app.page.$$eval(
    '[data-testid="story-card"]',
    (cards, t) => cards.find((c) => c.querySelector('[data-testid="story-title"]').textContent.trim() === t).querySelector('[data-testid="story-quota"] span').textContent.trim(),
    title,
  );
}

describe('targets', () => {
  let app;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
  });
  after(async () => app?.close());
  beforeEach(async () => toLibrary(app));

  it('turns a deadline into a daily quota on the card and in the status row, and offers to move a past one', async () => {
    const ids = await makeStory(app, { title: 'Due in Spring', target: 10000, chapters: [{ title: 'One', scenes: [{ title: 'Start', words: 2000 }] }] });
    const due = dayFromToday(60);
    await app.call('library.updateStory', { id: ids.story, fields: { deadline: due.iso } });
    await app.call('library.loadStories');
    // 8,000 words over 61 writing days, today included, rounded up.
    await waitForText(app, '[data-testid="story-quota"] span', `132 words a day to finish by ${due.long}`);

    await openStory(app, 'Due in Spring');
    await openScene(app, ids.Start);
    await waitForText(app, '[data-testid="goal-quota"]', 'Quota 0/132 today');
    await toLibrary(app);

    const past = dayFromToday(-1);
    await app.call('library.updateStory', { id: ids.story, fields: { deadline: past.iso } });
    await app.call('library.loadStories');
    assert.equal(await cardQuota(app, 'Due in Spring'), `The deadline, ${past.long}, has passed`);
    await app.page.click('[data-testid="move-deadline"]');
    await app.page.waitForSelector('[data-testid="story-dialog"]');
    assert.equal(await app.page.$eval('[data-testid="story-dialog"] input[name="deadline"]', (el) => el.value), past.iso);
    // Saturday and Sunday off, saved with the story.
    for (const day of ['Sat', 'Sun']) await clickButton(app, day, '[data-testid="writing-days"]');
    await clickButton(app, 'Save changes', '[data-testid="story-dialog"]');
    await app.page.waitForSelector('[data-testid="story-dialog"]', { hidden: true });
    const stored = (await app.call('library.snapshot')).upsert.stories.find((s) => s.id === ids.story);
    assert.equal(stored.writing_days, 31);

    await app.call('library.updateStory', { id: ids.story, fields: { target_words: 1500 } });
    await app.call('library.loadStories');
    await waitForText(app, '[data-testid="story-quota"] span', 'Target reached');
  });

  it('shows a chapter target set in its details in the navigator and on the corkboard', async () => {
    const ids = await makeStory(app, { title: 'Chapters Aimed', chapters: [{ title: 'Long One', scenes: [{ title: 'a', words: 1200 }] }] });
    await app.call('library.loadStories');
    await openStory(app, 'Chapters Aimed');
    await clickButton(app, 'Long One', NAV);
    const details = `[data-chapter-id="${ids['Long One']}"] [data-testid="chapter-details"]`;
    await app.page.type(`${details} input[name="chapter-target"]`, '4000');
    await app.page.keyboard.press('Enter');
    const bar = `[data-chapter-id="${ids['Long One']}"] [data-testid="chapter-target"]`;
    await app.page.waitForSelector(bar);
    assert.deepEqual(
      await app.page.$eval(bar, (el) => [el.getAttribute('aria-valuenow'), el.getAttribute('aria-label')]),
      ['30', 'Chapter target: 1,200 of 4,000 words'],
    );
    const chapter = (await app.call('library.snapshot')).upsert.chapters.find((c) => c.id === ids['Long One']);
    assert.equal(chapter.target_words, 4000);
    await openTab(app, 'corkboard');
    await waitForText(app, '[data-testid="board-chapter-target"] span.tabular-nums', '1,200 of 4,000 words');
  });

  it('runs a word goal session over every scene and marks it reached once', async () => {
    const ids = await makeStory(app, {
      title: 'Sitting',
      chapters: [{ title: 'One', scenes: [{ title: 'First', words: 100 }, { title: 'Second', words: 50 }] }],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Sitting');
    await openScene(app, ids.First);
    await app.page.keyboard.down('Control');
    await app.page.keyboard.down('Shift');
    await app.page.keyboard.press('G');
    await app.page.keyboard.up('Shift');
    await app.page.keyboard.up('Control');
    await app.page.waitForSelector('[data-testid="goal-session-form"]');
    await app.page.click('[data-testid="goal-session-form"] input[name="goal-amount"]', { clickCount: 3 });
    await app.page.keyboard.type('300');
    await app.page.click('[data-testid="goal-session-start"]');
    await waitForText(app, '[data-testid="goal-session"] [role="status"]', '0/300 words');
    // Words in two scenes count alike.
    await app.call('library.updateSceneWordCount', { sceneId: ids.First, words: 250 });
    await waitForText(app, '[data-testid="goal-session"] [role="status"]', '150/300 words');
    await app.call('library.updateSceneWordCount', { sceneId: ids.Second, words: 200 });
    await waitForText(app, '[data-testid="goal-session"] [role="status"]', 'Goal reached ✓ 300 words');
    assert.equal(await app.page.$('[role="dialog"]'), null, 'reaching the goal opens nothing');
    await app.page.click('[data-testid="goal-session-end"]');
    await app.page.waitForSelector('[data-testid="goal-session"]', { hidden: true });
  });

  it('shows the words of this device per day in the progress view, with a table behind the chart', async () => {
    const ids = await makeStory(app, { title: 'Over Time', target: 9000, chapters: [{ title: 'One', scenes: [{ title: 'a', words: 3000 }] }] });
    await app.call('library.updateStory', { id: ids.story, fields: { deadline: dayFromToday(30).iso } });
    await writeSession(app, ids.story, ids.a, 400);
    await writeSession(app, ids.story, ids.a, 250);
    await app.call('library.loadStories');
    await openStory(app, 'Over Time');
    await openTab(app, 'progress');
    await app.page.waitForSelector('[data-testid="progress-table"] tbody tr');
    const rows = await app.page.$$eval('[data-testid="progress-table"] tbody tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
    assert.deepEqual(rows, [[dayFromToday(0).long, '650', '3,000']]);
    assert.ok(await app.page.$('[data-testid="progress-target-line"]'), 'the line to the target is drawn');
  });
});
