// The keyboard's focus ring: on a story card in the library, on the rail's tab and on a scene in
// the navigator, each reached with Tab.
import { tabTo } from '../a11y-support.mjs';
import { makeStory, openScene, openStory } from '../editor-support.mjs';

async function story(app) {
  return makeStory(app, { title: 'The Lighthouse', target: 50000, scenes: [{ title: 'The Empty Ladder' }, { title: 'Morning' }] });
}

export const screens = [
  {
    name: 'focus-library',
    async setup(app) {
      await story(app);
      await tabTo(app, '[data-testid="story-open"]');
    },
  },
  {
    name: 'focus-story',
    async setup(app) {
      const { sceneIds } = await story(app);
      await openStory(app, 'The Lighthouse');
      await openScene(app, sceneIds[0]);
      await tabTo(app, `[data-scene-id="${sceneIds[1]}"] [data-testid="scene-title"]`);
    },
  },
];
