// Targets: stories with deadlines on their cards, the status row with a quota and a goal
// session, chapter targets in the navigator, and a story's progress view.
import { openTab } from '../bible-support.mjs';
import { openScene } from '../editor-support.mjs';
import { clickButton, frames, makeStory, openStory, waitForText, writeSession } from '../library-support.mjs';

function isoFromToday(days) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

async function populate(app) {
  const novel = await makeStory(app, {
    title: 'The Winter Crossing',
    genre: 'Adventure',
    target: 90000,
    chapters: [
      { title: 'The Harbour', scenes: [{ title: 'Ice on the Ropes', words: 3900 }, { title: 'The Captain', words: 2200 }] },
      { title: 'Open Water', scenes: [{ title: 'First Storm', words: 1800 }] },
      { title: 'The Floe', scenes: [] },
    ],
  });
  await app.call('library.updateStory', { id: novel.story, fields: { deadline: isoFromToday(58) } });
  await app.call('library.updateChapter', { id: novel['The Harbour'], fields: { target_words: 5000 } });
  await app.call('library.updateChapter', { id: novel['Open Water'], fields: { target_words: 6000 } });
  await app.call('library.updateChapter', { id: novel['The Floe'], fields: { target_words: 4000 } });
  for (const words of [420, 380]) await writeSession(app, novel.story, novel['First Storm'], words);
  const late = await makeStory(app, { title: 'Letters Home', target: 40000, chapters: [{ title: 'One', scenes: [{ title: 'a', words: 21000 }] }] });
  await app.call('library.updateStory', { id: late.story, fields: { deadline: isoFromToday(-3) } });
  const done = await makeStory(app, { title: 'Short Stories', target: 20000, chapters: [{ title: 'One', scenes: [{ title: 'a', words: 20400 }] }] });
  await app.call('library.updateStory', { id: done.story, fields: { deadline: isoFromToday(10) } });
  await app.call('library.loadStories');
  await waitForText(app, '[data-testid="story-title"]', 'The Winter Crossing');
  await app.page.waitForSelector('[data-testid="story-quota"]');
  return novel;
}

export const screens = [
  {
    name: 'targets-cards',
    async setup(app) {
      await populate(app);
      await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="story-quota"]').length === 3);
      await frames(app);
    },
  },
  {
    name: 'targets-status-row',
    async setup(app) {
      const novel = await populate(app);
      await openStory(app, 'The Winter Crossing');
      await openScene(app, novel['First Storm']);
      await app.page.click('[data-testid="goal-session-button"]');
      await clickButton(app, 'Start', '[data-testid="goal-session-form"]');
      await app.call('library.updateSceneWordCount', { sceneId: novel['First Storm'], words: 2010 });
      await waitForText(app, '[data-testid="goal-session"] [role="status"]', '210/500 words');
      await app.page.waitForSelector('[data-testid="goal-quota"]');
      await clickButton(app, 'The Harbour');
      await app.page.waitForSelector('[data-testid="chapter-details"]');
      await app.page.hover('[data-testid="goal-session"]');
      await frames(app);
    },
  },
  {
    name: 'targets-progress',
    async setup(app) {
      await populate(app);
      await openStory(app, 'The Winter Crossing');
      await openTab(app, 'progress');
      await app.page.waitForSelector('[data-testid="progress-table"] tbody tr');
      await frames(app);
    },
  },
];
