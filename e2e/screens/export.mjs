// The export dialog: its Format tab with a story open and with none (only the backup left), and
// its Settings tab with the header switched off (two switches greyed out) and scrolled to its end.
import { makeExportStory, openExportFromCard, openExportFromNavigator } from '../export-support.mjs';

// Opened from a story card in the library; the story then goes away (deleted through the core),
// which leaves the dialog with no story to export: only the full backup is left.
async function openWithoutStory(app) {
  const { storyId } = await makeExportStory(app, { title: 'Gone Tomorrow', scenes: [] });
  await openExportFromCard(app, 'Gone Tomorrow');
  await app.call('library.deleteStory', { id: storyId });
  await app.page.waitForSelector('[data-testid="export-needs-story"]');
}

async function openWithStory(app) {
  await makeExportStory(app, { title: 'The Lighthouse', chapter: 'The Pier', scenes: [{ content: '<p>The lamp had gone out.</p>' }] });
  await openExportFromNavigator(app, 'The Lighthouse');
}

async function showSettings(app) {
  const tabs = await app.page.$$('[role="tab"]');
  for (const tab of tabs) if ((await tab.evaluate((t) => t.textContent)) === 'Settings') await tab.click();
  await app.page.waitForSelector('[data-testid="export-settings"]');
}

export const screens = [
  { name: 'export-formats', setup: openWithStory },
  { name: 'export-formats-no-story', setup: openWithoutStory },
  {
    name: 'export-settings',
    async setup(app) {
      await openWithStory(app);
      await showSettings(app);
      await app.page.click('#export-setting-header-enabled');
      await app.page.waitForSelector('#export-setting-header-showGenre[disabled]');
    },
  },
  {
    name: 'export-settings-no-story',
    async setup(app) {
      await openWithoutStory(app);
      await showSettings(app);
      // Scrolled to the end: the scene detail switches.
      await app.page.$eval('[data-testid="export-settings"]', (list) => (list.scrollTop = list.scrollHeight));
    },
  },
];
