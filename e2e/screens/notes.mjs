// The comments pane beside a scene with two open comments, and a named snapshot compared with the
// current text in the version history.
import { makeStory, openScene, openStory } from '../editor-support.mjs';

const text = [
  '<p>The lamp at the end of the pier <span data-comment="c1">had gone out long before Mara reached it</span>. Below, the water was black and quiet, except where the mooring rope knocked against the posts.</p>',
  '<p>She counted with it. <em>Twelve to the bollard, nine more to the ladder.</em> Her father had taught her that the winter she turned seven, when <span data-comment="c2">the fog came in so thick</span> that the harbour lights were only a rumour.</p>',
  '<p>The ladder was slick with weed. She went down anyway, one rung at a time.</p>',
].join('');
const earlier = [
  '<p>The lamp at the end of the pier was still burning when Mara reached it. Below, the water was black and quiet, except where the mooring rope knocked against the posts.</p>',
  '<p>She counted with it. Her father had taught her that the winter she turned seven, when the fog came in so thick that the harbour lights were only a rumour.</p>',
  '<p>The ladder was slick with weed. She went down anyway, one rung at a time.</p>',
].join('');

async function openPier(app) {
  const { sceneIds } = await makeStory(app, { title: 'The Lighthouse', scenes: [{ title: 'The Empty Ladder', content: text }] });
  const now = Date.now();
  const comments = [
    { id: 'c1', text: 'Why did it go out? Plant the storm earlier.', created_at: new Date(now - 3 * 3600_000).toISOString(), resolved: false },
    { id: 'c2', text: 'Too close to the opening of chapter two.', created_at: new Date(now - 5 * 60_000).toISOString(), resolved: false },
    { id: 'c3', text: 'Resolved already', created_at: new Date(now - 86400_000).toISOString(), resolved: true },
  ];
  await app.call('library.updateScene', { id: sceneIds[0], fields: { comments: JSON.stringify(comments) } });
  await openStory(app, 'The Lighthouse');
  await openScene(app, sceneIds[0]);
  return sceneIds[0];
}

export const screens = [
  {
    name: 'notes-comments',
    async setup(app) {
      await openPier(app);
      await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="comments-pane"] [data-testid="comment"]').length === 2);
    },
  },
  {
    name: 'notes-compare',
    async setup(app) {
      const sceneId = await openPier(app);
      await app.call('history.takeSnapshot', { sceneId, name: 'First draft', content: earlier, wordCount: 64 });
      await app.page.click('button[title="Version history"]');
      await app.page.waitForFunction(() => [...document.querySelectorAll('[data-testid="version-name"]')].some((e) => e.textContent === 'First draft'));
      await app.page.evaluate(() => document.querySelector('[data-testid="version-row"]').click());
      await app.page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Compare with current').click());
      await app.page.waitForSelector('[data-testid="version-compare"] ins');
      // The dialog's entrance comes to rest.
      await app.page.evaluate(() => new Promise((r) => setTimeout(r, 400)));
    },
  },
];
