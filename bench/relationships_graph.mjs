// The relationships view in the real window with 60 characters and 150 relationships: the time
// from the click on its tab to the first frame painted with every node and line laid out
// (target 300 ms).
import { launchVelnor } from '../e2e/harness.mjs';
import { makeBibleStory } from '../e2e/bible-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { leaveForStructure } from './lib/tabs.mjs';

const OPENS = Number(process.env.OPENS ?? 7);
const CHARACTERS = 60;
const RELATIONSHIPS = 150;
const KINDS = ['family', 'friend', 'rival', 'love', 'ally', 'enemy', 'mentor'];

const app = await launchVelnor();
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  const characters = Array.from({ length: CHARACTERS }, (_, i) => ({ name: `Character number ${i + 1}` }));
  const ids = await makeBibleStory(app, { title: 'Crowd', characters });
  const names = characters.map((c) => ids[c.name]);
  for (let i = 0, made = 0; made < RELATIONSHIPS; i++) {
    const from = names[i % CHARACTERS];
    const to = names[(i * 7 + 1 + Math.floor(i / CHARACTERS)) % CHARACTERS];
    if (from === to) continue;
    await app.call('bible.createRelationship', { storyId: ids.story, fields: { from_character_id: from, to_character_id: to, kind: KINDS[i % KINDS.length] } });
    made++;
  }

  const timeOpen = () =>
    app.page.evaluate(
      (nodes, edges) =>
        new Promise((resolve) => {
          const t0 = performance.now();
          document.querySelector('[data-testid="tab-relationships"]').click();
          const drawn = () =>
            document.querySelectorAll('[data-testid="graph-node"]').length === nodes && document.querySelectorAll('[data-testid="graph-edge"]').length === edges;
          const check = () => {
            // The frame after the one that holds the graph is the one it was painted in.
            if (drawn()) requestAnimationFrame(() => resolve(performance.now() - t0));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      CHARACTERS,
      RELATIONSHIPS,
    );
  const times = [];
  for (let i = 0; i < OPENS; i++) {
    await leaveForStructure(app);
    times.push(await timeOpen());
  }
  times.sort((a, b) => a - b);
  console.log(
    `relationships graph of ${CHARACTERS} characters and ${RELATIONSHIPS} relationships: laid out and painted in ${times.map(ms).join(', ')}; ` +
      `median ${ms(percentile(times, 50))}, worst ${ms(times[times.length - 1])} (target 300 ms)`,
  );
} finally {
  await app.close();
}
