// The scene editor with a page of text; in focus mode; in typewriter mode.
import { focusEnd, makeStory, openScene, openStory, waitForSaved } from '../editor-support.mjs';

const page = [
  '<p>The lamp at the end of the pier had gone out long before Mara reached it. Below, the water was black and quiet, except where the mooring rope knocked against the posts — a slow, patient sound, like someone counting.</p>',
  '<p>She counted with it. <em>Twelve to the bollard, nine more to the ladder.</em> Her father had taught her that the winter she turned seven, when the fog came in so thick that the harbour lights were only a rumour.</p>',
  '<blockquote><p>You will always find your way back if you know how many steps it takes to leave.</p></blockquote>',
  '<p>The ladder was slick with weed. She went down anyway, one rung at a time, the torch in her teeth, until her boots found the <strong>narrow ledge</strong> where the boat should have been.</p>',
  '<hr>',
  '<h2>The Keeper’s Log</h2>',
  '<ul><li><p>Wind north-north-east, freshening.</p></li><li><p>Light extinguished at 02:10; cause unknown.</p></li><li><p>Boat <s>moored</s> missing.</p></li></ul>',
  '<p>It was not there. Only the rope, cut clean, trailing in the water like a question nobody wanted to ask.</p>',
].join('');

async function openDusk(app) {
  const { sceneIds } = await makeStory(app, {
    title: 'The Lighthouse',
    target: 50000,
    scenes: [{ title: 'The Empty Ladder', content: page }, { title: 'Morning' }],
  });
  await openStory(app, 'The Lighthouse');
  await openScene(app, sceneIds[0]);
  return sceneIds;
}

export const screens = [
  {
    name: 'editor',
    async setup(app) {
      await openDusk(app);
      await focusEnd(app);
      await app.page.keyboard.type(' Mara');
      await waitForSaved(app);
    },
  },
  {
    name: 'editor-empty-scene',
    async setup(app) {
      const ids = await openDusk(app);
      await openScene(app, ids[1]);
    },
  },
  {
    name: 'editor-focus',
    async setup(app) {
      await openDusk(app);
      await app.page.click('button[title="Focus mode (F11)"]');
      await app.page.waitForSelector('[data-testid="scene-editor"][data-focus-mode]');
    },
  },
  {
    name: 'editor-typewriter',
    async setup(app) {
      await openDusk(app);
      await focusEnd(app);
      await app.page.click('button[title="Typewriter mode (Ctrl+Shift+T)"]');
      await app.page.keyboard.type(' She turned back.');
      await waitForSaved(app);
      // Let the smooth scroll come to rest.
      await app.page.evaluate(() => new Promise((r) => setTimeout(r, 600)));
    },
  },
];
