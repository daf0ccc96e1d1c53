// The export dialog: its Format tab with a story open and with none (only the backup left), its
// Chapters tab with one chapter left out, its Settings tab with the header switched off (two
// switches greyed out), with a saved set picked (US Letter, modern look) and scrolled to its end.
import { makeChapteredStory, makeExportStory, openExportFromCard, openExportFromNavigator, showExportTab } from '../export-support.mjs';

const CHAPTERS = [
  { title: 'Prologue' },
  { title: 'The Pier', part: 'Part One: Arrival' },
  { title: 'Low Tide', part: 'Part One: Arrival' },
  { title: 'The Keeper', part: 'Part One: Arrival' },
  { title: 'Fog Bell', part: 'Part Two: Winter' },
  { title: 'The Lamp Goes Out', part: 'Part Two: Winter' },
];

async function openWithChapters(app) {
  await makeChapteredStory(app, { title: 'The Lighthouse', chapters: CHAPTERS });
  await openExportFromNavigator(app, 'The Lighthouse');
}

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
  {
    name: 'export-formats-chapters',
    async setup(app) {
      await openWithChapters(app);
      await showExportTab(app, 'Chapters');
      await app.page.waitForSelector('[data-testid="export-chapters"]');
      for (const n of [1, 5]) await app.page.click(`[data-testid="export-chapters"] li:nth-child(${n}) input`);
      await showExportTab(app, 'Format');
      await app.page.waitForSelector('[data-testid="export-chapter-summary"]');
    },
  },
  {
    name: 'export-chapters',
    async setup(app) {
      await openWithChapters(app);
      await showExportTab(app, 'Chapters');
      await app.page.waitForSelector('[data-testid="export-chapters"]');
      await app.page.click('[data-testid="export-chapters"] li:nth-child(5) input');
      await app.page.waitForFunction(() => document.querySelector('[data-testid="export-chapter-count"]')?.textContent === '5 of 6 chapters');
    },
  },
  {
    name: 'export-settings-profile',
    async setup(app) {
      const current = (await app.call('settings.snapshot')).set.exportSettings;
      const letter = { ...current, pageSize: 'letter', manuscriptStyle: 'modern' };
      await app.call('settings.update', {
        settings: { export_profiles: [{ name: 'Agent submission (US)', settings: letter }, { name: 'Proof copy', settings: current }] },
      });
      await app.call('settings.update', { settings: { exportSettings: letter } });
      await openWithStory(app);
      await showSettings(app);
      await app.page.waitForFunction(() => document.querySelector('#export-profile')?.value === 'Agent submission (US)');
    },
  },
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
    // The print book's group at the end of the list, with a copyright line typed.
    name: 'export-settings-book',
    async setup(app) {
      await app.call('settings.update', { settings: { book_copyright: 'Copyright © 2027 Ada Lake\nFirst edition' } });
      await openWithStory(app);
      await showSettings(app);
      await app.page.waitForSelector('[data-testid="export-book-settings"]');
      await app.page.$eval('[data-testid="export-settings"]', (list) => (list.scrollTop = list.scrollHeight));
    },
  },
  {
    name: 'export-settings-no-story',
    async setup(app) {
      await openWithoutStory(app);
      await showSettings(app);
      // Scrolled down to the scene detail switches (the print book's group follows them).
      await app.page.$eval('#export-setting-sceneDetails-showTimeline', (row) => row.scrollIntoView({ block: 'end' }));
    },
  },
];
