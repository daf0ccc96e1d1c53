// Spelling: the settings group; a British English and a German scene with their marks; the
// context menu over a misspelt word.
import { clickTitled } from '../library-support.mjs';
import { makeStory, openScene, openStory } from '../editor-support.mjs';
import { waitForMark, wordCentre } from '../spelling-support.mjs';

const BRITISH =
  '<p>The grey harbour lay quiet under a sky the colour of pewter. Mara had heard the rumour in the theatre: the keeper’s boat was gone, and nobody would recieve the letter she had written in such a hurry that it was barely legable.</p>' +
  '<p>She walked the length of the jetty and back, counting the lamps, as her father had taught her.</p>';
const GERMAN =
  '<p>Das Mädchen ging über die Straße zum Hafen. Der Himmel war grau, und das Wasser lag still unter dem Steg. Niemand hatte den Brief bekommen, den sie so eilig geschriben hatte.</p>' +
  '<p>Sie zählte die Laternen, wie ihr Vater es ihr beigebracht hatte: zwölf bis zum Poller, neun bis zur Leiter.</p>';

async function openMarkedScene(app, language, content, misspelt) {
  const { storyId, sceneIds } = await makeStory(app, { title: 'The Lighthouse', scenes: [{ title: 'The Jetty', content }] });
  await app.call('library.updateStory', { id: storyId, fields: { language } });
  await openStory(app, 'The Lighthouse');
  await openScene(app, sceneIds[0]);
  await waitForMark(app, misspelt, true);
  // Nothing focused: the caret and the focus ring stay out of the picture.
  await app.page.evaluate(() => {
    window.getSelection().removeAllRanges();
    document.activeElement?.blur();
  });
}

export const screens = [
  {
    name: 'settings-spelling',
    async setup(app) {
      await app.call('settings.update', {
        settings: { spellcheck_languages: ['en-GB', 'de-DE'], personal_dictionary: ['Mara', 'Velnor', 'Aldric', 'Thornwick'] },
      });
      await app.page.waitForSelector('[data-testid="library-sidebar"]');
      await clickTitled(app, 'Settings');
      await app.page.waitForSelector('[data-testid="settings-spelling"] button[aria-pressed="true"]');
      await app.page.$eval('[data-testid="settings-spelling"]', (el) => el.scrollIntoView({ block: 'center' }));
      await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    },
  },
  {
    name: 'spelling-british',
    setup: (app) => openMarkedScene(app, 'en-GB', BRITISH, 'recieve'),
  },
  {
    name: 'spelling-german',
    setup: (app) => openMarkedScene(app, 'de-DE', GERMAN, 'geschriben'),
  },
  {
    name: 'spelling-menu',
    async setup(app) {
      await openMarkedScene(app, 'en-GB', BRITISH, 'legable');
      const { x, y } = await wordCentre(app, 'legable');
      await app.page.mouse.click(x, y, { button: 'right' });
      await app.page.waitForSelector('[data-testid="spelling-menu"]');
    },
  },
];
