// The outline, and the scene statuses in the navigator and on the corkboard, with a small story
// whose scenes are at every stage and one of the writer's own labels.
import { makeBibleStory, openTab } from '../bible-support.mjs';
import { frames } from '../library-support.mjs';

async function harbour(app) {
  const ids = await makeBibleStory(app, {
    title: 'The Lighthouse',
    characters: [{ name: 'Mara Quill', role: 'protagonist' }, { name: 'Elias Venn', role: 'antagonist' }],
    locations: [{ name: 'The Lighthouse', type: 'building' }, { name: 'Port Ellery', type: 'city' }],
    parts: [
      {
        title: 'Part One',
        chapters: [
          {
            title: 'Chapter 1',
            scenes: [
              { title: 'The Empty Ladder', words: 1250, fields: { status: 'final', pov: 'Mara Quill', location: 'The Lighthouse', timeline_date: 'Day 1', notes: 'Mara finds the rope cut.\nForeshadow.' } },
              { title: 'Harbour at Dawn', words: 860, fields: { status: 'revised', pov: 'Elias Venn', location: 'Port Ellery', timeline_date: 'Day 2', notes: 'Elias counts the boats.' } },
              { title: 'The Ledger', words: 2300, fields: { status: 'label-cut', pov: 'Mara Quill', timeline_date: 'Day 10' } },
            ],
          },
          {
            title: 'Chapter 2',
            scenes: [
              { title: 'Fog Bell', words: 400, fields: { status: 'first_draft', location: 'The Lighthouse', notes: 'The bell rings once, unasked.' } },
              { title: 'Lamp Room', words: 0, fields: { title: '' } },
            ],
          },
        ],
      },
    ],
  });
  await app.call('library.updateStory', { id: ids.story, fields: { scene_labels: JSON.stringify([{ id: 'label-cut', name: 'Maybe cut', colour: '#e11d48' }]) } });
  return ids;
}

export const screens = [
  {
    name: 'outline',
    async setup(app) {
      await harbour(app);
      await openTab(app, 'outline');
      await app.page.waitForSelector('[data-testid="outline-row"]');
      await app.page.focus('[data-testid="outline-row"] [role="gridcell"]');
      await frames(app);
    },
  },
  {
    name: 'navigator-status',
    async setup(app) {
      const ids = await harbour(app);
      await app.call('library.setActiveScene', { id: ids['Harbour at Dawn'] });
      await app.page.waitForSelector('[data-testid="scene-row"] [data-testid="scene-status"][data-status="label-cut"]');
      // The pointer off the rows: the picture shows them as they rest.
      await app.page.mouse.move(700, 600);
      await frames(app);
    },
  },
  {
    name: 'corkboard-status',
    async setup(app) {
      await harbour(app);
      await openTab(app, 'corkboard');
      await app.page.waitForSelector('[data-testid="card-status"]');
      await frames(app);
    },
  },
];
