// The library populated, its dialogs, an open story's navigator, the settings and shortcuts.
import { clickButton, clickTitled, coverPng, frames, makeStory, openStory, waitForText, writeSession } from '../library-support.mjs';

const COVER_PNG = coverPng().toString('base64');

async function populate(app) {
  const dragon = await makeStory(app, {
    title: 'Dragon Song',
    genre: 'Fantasy',
    synopsis: 'A young bard sings the last dragon awake, and the mountain remembers.',
    target: 80000,
    parts: [
      {
        title: 'The Ember',
        chapters: [
          { title: 'The Ash Road', status: 'final', scenes: [{ title: 'Arrival', words: 2140 }, { title: 'The Inn', words: 1630 }] },
          { title: 'A Song in the Dark', status: 'revised', scenes: [{ title: 'Night Watch', words: 1880 }, { title: '', words: 240 }] },
        ],
      },
      { title: 'The Flame', chapters: [{ title: 'Wings', status: 'in_progress', scenes: [{ title: 'First Flight', words: 960 }] }] },
      { title: 'The Ashes' },
    ],
    chapters: [{ title: 'Prologue', status: 'draft_done', scenes: [{ title: 'The Old Song', words: 1210 }] }],
  });
  await makeStory(app, { title: 'Night Train', genre: 'Mystery', status: 'revising', synopsis: 'Eleven passengers, one ticket too many.', chapters: [{ title: 'Platform 9', scenes: [{ title: 'Departure', words: 3210 }] }] });
  await makeStory(app, { title: 'Salt & Iron', status: 'idea', target: 50000 });
  await makeStory(app, { title: 'The Glass Orchard', genre: 'Literary Fiction', status: 'complete', synopsis: 'Three sisters, one summer, and the orchard their mother planted.', chapters: [{ title: 'June', scenes: [{ title: 'Blossom', words: 14220 }] }] });
  await makeStory(app, { title: 'Old Drafts', archived: true });
  // A week of writing on the story updated last.
  const lighthouse = await makeStory(app, { title: 'The Lighthouse Keeper', genre: 'Historical Fiction', status: 'first_draft', target: 50000, synopsis: 'The light went out at 02:10, and the boat was gone.', chapters: [{ title: 'Fog', scenes: [{ title: 'The Empty Ladder', words: 5430 }] }] });
  for (const words of [320, 760, 1240, 180]) await writeSession(app, lighthouse.story, lighthouse['The Empty Ladder'], words);
  await app.call('library.updateStory', { id: dragon.story, fields: { cover_image: `data:image/png;base64,${COVER_PNG}` } });
  await app.call('library.updateStory', { id: lighthouse.story, fields: { status: 'first_draft' } });
  await app.call('library.loadStories');
  await waitForText(app, '[data-testid="story-title"]', 'The Lighthouse Keeper');
  return { dragon, lighthouse };
}

/** Opens the cover dialog from the thumbnail of the card titled `title`. */
async function openCover(app, title) {
  for (const card of await app.page.$$('[data-testid="story-card"]')) {
    if ((await card.$eval('[data-testid="story-title"]', (el) => el.textContent.trim())) === title) {
      await (await card.$('[data-testid="cover-thumbnail"]')).click();
      await app.page.waitForSelector('[data-testid="cover-dialog"]');
      return;
    }
  }
  throw new Error(`no card titled ${title}`);
}

export const screens = [
  {
    name: 'library-populated',
    async setup(app) {
      await populate(app);
      await app.page.waitForSelector('[data-testid="heatmap-grid"] [data-words="1240"], [data-testid="heatmap-grid"] [data-words="2500"]');
      await app.page.hover('[data-testid="story-card"]');
      await frames(app);
    },
  },
  {
    name: 'story-dialog',
    async setup(app) {
      await populate(app);
      await clickButton(app, 'New');
      await app.page.type('[data-testid="story-dialog"] input[name="title"]', 'The Winter Court');
      await app.page.select('[data-testid="story-dialog"] select[name="genre"]', 'Fantasy');
      await app.page.type('[data-testid="story-dialog"] textarea[name="synopsis"]', 'A queen of frost, a thief of fire.');
      await clickButton(app, 'NaNoWriMo');
      await app.page.select('[data-testid="story-dialog"] select[name="language"]', 'en-GB');
      await app.page.type('[data-testid="tag-field"] input', 'court intrigue,magic,');
      await frames(app);
    },
  },
  {
    name: 'cover-dialog',
    async setup(app) {
      await populate(app);
      await openCover(app, 'Dragon Song');
      await app.page.waitForSelector('[data-testid="cover-dialog"] img');
      await frames(app);
    },
  },
  {
    name: 'cover-dialog-empty',
    async setup(app) {
      await populate(app);
      await openCover(app, 'Night Train');
      await frames(app);
    },
  },
  {
    name: 'structure-navigator',
    async setup(app) {
      const { dragon } = await populate(app);
      await openStory(app, 'Dragon Song');
      await waitForText(app, '[data-testid="scene-title"]', 'Night Watch');
      await app.call('library.setActiveScene', { id: dragon['Night Watch'] });
      await clickButton(app, 'A Song in the Dark');
      await app.page.waitForSelector('[data-testid="chapter-details"]');
      await app.page.hover('[data-testid="part-title"]');
      await frames(app);
    },
  },
  {
    // A chapter held over the unassigned one above its part: the part's heading has moved below it.
    name: 'structure-navigator-chapter-drag',
    async setup(app) {
      const { dragon } = await populate(app);
      await openStory(app, 'Dragon Song');
      await waitForText(app, '[data-testid="chapter-title"]', 'Wings');
      const grip = `[data-chapter-id="${dragon['The Ash Road']}"] [data-testid="chapter-grip"]`;
      await app.page.hover(grip);
      const from = await (await app.page.$(grip)).boundingBox();
      await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await app.page.mouse.down();
      await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 - 8, { steps: 2 });
      const to = await (await app.page.$(`[data-chapter-id="${dragon.Prologue}"] [data-testid="chapter-row"]`)).boundingBox();
      await app.page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 6 });
      await app.page.waitForSelector(`[data-chapter-id="${dragon.Prologue}"][data-drop-over]`);
      await frames(app);
    },
  },
  {
    name: 'structure-navigator-empty',
    async setup(app) {
      await populate(app);
      await openStory(app, 'Salt & Iron');
      await waitForText(app, '[data-testid="structure-body"] p', 'No chapters yet.');
    },
  },
  {
    name: 'settings-panel',
    async setup(app) {
      await populate(app);
      await clickTitled(app, 'Settings');
      await app.page.waitForSelector('[data-testid="settings-panel"]');
      await app.page.type('#setting-author', 'Ada Winter');
      await frames(app);
    },
  },
  {
    name: 'shortcuts-dialog',
    async setup(app) {
      await populate(app);
      await app.page.keyboard.type('?');
      await app.page.waitForSelector('[data-testid="shortcuts-panel"]');
      await frames(app);
    },
  },
];
