// Grammar and style checking: findings underlined in a scene beside a spelling mistake, one
// finding's card open from its context menu, and the settings' group with a rule switched off.
import { makeStory, openScene, openStory, setPreferences } from '../editor-support.mjs';
import { clickTitled } from '../library-support.mjs';

const text =
  '<p>Their is a light at the end of the pier, and Mara walked towards it slowly.</p>' +
  '<p>She counted her steps as her father had taught her: twelve to to the bollard, nine more to the ladder.</p>' +
  '<p>The water below was an black mirror, and the rope knockd against the posts.</p>';

async function openFindings(app) {
  const { sceneIds } = await makeStory(app, { title: 'The Lighthouse', scenes: [{ title: 'The Empty Ladder', content: text }] });
  await openStory(app, 'The Lighthouse');
  await openScene(app, sceneIds[0]);
  await app.page.waitForFunction(() => document.querySelectorAll('.ProseMirror .velnor-grammar').length >= 3, { timeout: 30_000 });
}

export const screens = [
  {
    name: 'grammar-card',
    async setup(app) {
      await openFindings(app);
      const box = await app.page.evaluate(() => {
        const el = [...document.querySelectorAll('.ProseMirror .velnor-grammar')].find((e) => e.textContent === 'Their');
        const r = el.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      await app.page.mouse.click(box.x, box.y, { button: 'right' });
      await app.page.waitForSelector('[data-testid="grammar-card"]');
    },
  },
  {
    name: 'grammar-settings',
    async setup(app) {
      await setPreferences(app, { grammar_rules_off: ['RepeatedWords', 'AnA'] });
      await app.page.waitForSelector('[data-testid="library-sidebar"]');
      await clickTitled(app, 'Settings');
      await app.page.waitForSelector('[data-testid="settings-grammar"]');
      await app.page.$eval('[data-testid="settings-grammar"]', (el) => el.scrollIntoView({ block: 'center' }));
    },
  },
];
