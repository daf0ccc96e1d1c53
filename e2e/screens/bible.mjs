// The story bible panels, the corkboard, the cross-reference and the timeline with a small story.
import { makeBibleStory, openTab } from '../bible-support.mjs';
import { clickTitled, coverPng, frames } from '../library-support.mjs';

async function lighthouse(app) {
  const ids = await makeBibleStory(app, {
    title: 'The Lighthouse',
    characters: [
      { name: 'Mara Quill', role: 'protagonist', description: 'Keeper’s daughter, salt in her hair, counts her steps in the fog.' },
      { name: 'Elias Venn', role: 'antagonist', description: 'The harbour master with a ledger for every debt.' },
      { name: 'Old Tom', role: 'minor' },
    ],
    locations: [
      { name: 'The Lighthouse', type: 'building', description: 'Ninety-one steps to the lamp room.' },
      { name: 'Port Ellery', type: 'city', description: 'A fishing town that remembers everything.' },
    ],
    notes: [
      { title: 'The Lamp', category: 'Lore', content: 'Lit every night since 1821, except one.' },
      { title: 'Tides', category: 'Lore', content: '' },
      { title: 'Founding', category: 'History', content: '' },
    ],
    parts: [
      {
        title: 'Part One',
        chapters: [
          {
            title: 'Chapter 1',
            scenes: [
              { title: 'The Empty Ladder', words: 1250, fields: { mood: 'Tense, sad', pov: 'Mara Quill', location: 'The Lighthouse', timeline_date: 'Day 1', notes: 'Foreshadow the cut rope.' } },
              { title: 'Harbour at Dawn', words: 860, fields: { mood: 'mysterious', pov: 'Elias Venn', location: 'Port Ellery', timeline_date: 'Day 2' } },
              { title: 'blank', words: 120, fields: { title: '', mood: 'hopeful' } },
            ],
          },
          { title: 'Chapter 2', scenes: [{ title: 'The Ledger', words: 2300, fields: { mood: 'romantic', pov: 'Mara Quill', timeline_date: 'Day 10' } }] },
        ],
      },
      { title: 'Part Two', chapters: [{ title: 'Chapter 3', scenes: [] }] },
    ],
  });
  const portrait = `data:image/png;base64,${coverPng(72, 72).toString('base64')}`;
  await app.call('bible.updateCharacter', { id: ids['Mara Quill'], fields: { image: portrait } });
  return ids;
}

export const screens = [
  { name: 'bible-characters', async setup(app) { await lighthouse(app); await openTab(app, 'characters'); } },
  {
    name: 'bible-character-editor',
    async setup(app) {
      const ids = await lighthouse(app);
      await openTab(app, 'characters');
      const mara = `[data-testid="bible-entry"][data-id="${ids['Mara Quill']}"]`;
      await app.page.hover(mara);
      await clickTitled(app, 'Edit', mara);
      await app.page.waitForSelector('[data-testid="image-preview"]');
    },
  },
  { name: 'bible-locations', async setup(app) { await lighthouse(app); await openTab(app, 'locations'); } },
  {
    name: 'bible-world-notes',
    async setup(app) {
      await lighthouse(app);
      await openTab(app, 'worldnotes');
      const [, lore] = await app.page.$$('[data-testid="note-tab"]');
      await lore.click();
      await app.page.waitForSelector('[data-testid="note-body"]');
    },
  },
  {
    name: 'corkboard',
    async setup(app) {
      const ids = await lighthouse(app);
      await app.call('library.setActiveScene', { id: ids['Harbour at Dawn'] });
      await openTab(app, 'corkboard');
      await app.page.waitForSelector('[data-testid="board-card"][data-open]');
      await app.page.hover(`[data-testid="cork-chapter-drop-${ids['Chapter 3']}"]`);
      await frames(app);
    },
  },
  {
    // A card from Chapter 2 held over a card of Chapter 1: it floats under the pointer and the row
    // has opened room after that card.
    name: 'corkboard-card-drag',
    async setup(app) {
      const ids = await lighthouse(app);
      await openTab(app, 'corkboard');
      const card = (id) => `[data-testid="board-card"][data-scene-id="${id}"]`;
      const from = await (await app.page.waitForSelector(card(ids['The Ledger']))).boundingBox();
      const to = await (await app.page.$(card(ids['Harbour at Dawn']))).boundingBox();
      await app.page.mouse.move(from.x + 40, from.y + 40);
      await app.page.mouse.down();
      await app.page.mouse.move(from.x + 50, from.y + 50, { steps: 3 });
      await app.page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 8 });
      await app.page.waitForSelector('[data-testid="card-room"]');
      await frames(app);
    },
  },
  {
    name: 'crossref',
    async setup(app) {
      const ids = await lighthouse(app);
      await openTab(app, 'crossref');
      await app.page.select('[data-testid="crossref-choice"]', ids['Mara Quill']);
      await app.page.waitForSelector('[data-testid="crossref-summary"]');
    },
  },
  {
    name: 'timeline',
    async setup(app) {
      const ids = await lighthouse(app);
      await app.call('library.setActiveScene', { id: ids['Harbour at Dawn'] });
      await openTab(app, 'timeline');
      await app.page.waitForSelector('[data-testid="timeline-card"][data-open]');
    },
  },
];
