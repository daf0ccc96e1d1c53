// The story's own fields, a character's relationships and the relationships graph.
import { makeBibleStory, openTab } from '../bible-support.mjs';
import { frames } from '../library-support.mjs';

const CAST = ['Mara Quill', 'Elias Venn', 'Old Tom', 'Isolde Marchbanks-Fairweather', 'Jun', 'Pell', 'Sister Agathe', 'The Ferryman', 'Rook', 'Nell'];
const TIES = [
  [0, 1, 'enemy', 'He holds her father’s debt.'],
  [0, 2, 'family', 'Great-uncle'],
  [0, 4, 'love', ''],
  [1, 3, 'ally', 'Partners in the salvage trade'],
  [3, 5, 'rival', ''],
  [2, 6, 'friend', 'Chess on Sundays'],
  [6, 7, 'mentor', ''],
  [7, 8, 'enemy', ''],
  [8, 9, 'family', 'Twins'],
  [4, 9, 'friend', ''],
  [1, 8, 'ally', ''],
];

async function harbour(app) {
  const ids = await makeBibleStory(app, { title: 'The Harbour', characters: CAST.map((name) => ({ name })) });
  for (const [a, b, kind, note] of TIES)
    await app.call('bible.createRelationship', { storyId: ids.story, fields: { from_character_id: ids[CAST[a]], to_character_id: ids[CAST[b]], kind, note } });
  const fields = await app.call('bible.setFields', {
    storyId: ids.story,
    table: 'characters',
    fields: [
      { name: 'Age', kind: 'number', options: [] },
      { name: 'Birthday', kind: 'date', options: [] },
      { name: 'What she wants', kind: 'long_text', options: [] },
      { name: 'Arc', kind: 'choice', options: ['Rising', 'Falling', 'Flat'] },
    ],
  });
  const values = { [fields[0].id]: 19, [fields[1].id]: '2009-11-02', [fields[2].id]: 'To keep the lamp lit, and to leave.', [fields[3].id]: 'Rising' };
  await app.call('bible.updateCharacter', { id: ids['Mara Quill'], fields: { field_values: JSON.stringify(values) } });
  return ids;
}

// Sixty characters and 150 relationships: the graph must stay legible at that size.
async function crowd(app) {
  const characters = Array.from({ length: 60 }, (_, i) => ({ name: `${['Ada', 'Bo', 'Cy', 'Dee', 'Eli', 'Fen'][i % 6]} ${['Marsh', 'Quill', 'Venn', 'Rook', 'Hale'][i % 5]} ${i + 1}` }));
  const ids = await makeBibleStory(app, { title: 'The Crowd', characters });
  const kinds = ['family', 'friend', 'rival', 'love', 'ally', 'enemy', 'mentor'];
  for (let i = 0, made = 0; made < 150; i++) {
    const from = ids[characters[i % 60].name];
    const to = ids[characters[(i * 7 + 1 + Math.floor(i / 60)) % 60].name];
    if (from === to) continue;
    await app.call('bible.createRelationship', { storyId: ids.story, fields: { from_character_id: from, to_character_id: to, kind: kinds[i % kinds.length] } });
    made++;
  }
}

export const screens = [
  {
    name: 'relationships-graph-sixty',
    async setup(app) {
      await crowd(app);
      await app.page.click('[data-testid="tab-relationships"]');
      await app.page.waitForSelector('[data-testid="relationships-graph"][data-edges="150"]');
      await frames(app);
    },
  },
  {
    name: 'relationships-graph',
    async setup(app) {
      await harbour(app);
      await app.page.click('[data-testid="tab-relationships"]');
      await app.page.waitForSelector(`[data-testid="relationships-graph"][data-edges="${TIES.length}"]`);
      await frames(app);
    },
  },
  {
    name: 'bible-own-fields-editor',
    async setup(app) {
      const ids = await harbour(app);
      await openTab(app, 'characters');
      const mara = `[data-testid="bible-entry"][data-id="${ids['Mara Quill']}"]`;
      await app.page.hover(mara);
      await app.page.click(`${mara} [title="Edit"]`);
      await app.page.waitForSelector('[data-testid="own-fields"]');
      await app.page.waitForSelector('[data-testid="relationship-entry"]');
    },
  },
  {
    name: 'bible-fields-dialog',
    async setup(app) {
      await harbour(app);
      await openTab(app, 'characters');
      await app.page.click('[data-testid="open-fields"]');
      await app.page.waitForSelector('[data-testid="field-row"]');
      await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="template-choice"] option').length > 1);
    },
  },
];
