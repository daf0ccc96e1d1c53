// The find panel with its replace row, the cross-scene search dialog, the version history dialog
// with a version selected, and the scene details panel filled in.
import { randomUUID } from 'node:crypto';
import { databaseFile, makeStory, openScene, openStory, prose, query } from '../editor-support.mjs';

const text =
  '<p>The lamp at the end of the pier had gone out long before Mara reached the <strong>harbour</strong>. ' +
  'Below, the water was black and quiet.</p><p>Twelve to the bollard, nine more to the ladder; the harbour lights were only a rumour.</p>';

async function openHarbour(app) {
  const made = await makeStory(app, {
    title: 'The Lighthouse',
    scenes: [
      { title: 'The Empty Ladder', content: text },
      { title: 'Harbour Master', content: '<p>He kept the harbour log in a tin box under the stairs.</p>' },
      { title: 'Fog', content: prose(120, 4).replace('pier', 'harbour wall') },
    ],
  });
  await openStory(app, 'The Lighthouse');
  await openScene(app, made.sceneIds[0]);
  return made;
}

export const screens = [
  {
    name: 'find-panel',
    async setup(app) {
      await openHarbour(app);
      await app.page.keyboard.down('Control');
      await app.page.keyboard.press('KeyH');
      await app.page.keyboard.press('KeyF');
      await app.page.keyboard.up('Control');
      await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="find-query"]'));
      await app.page.keyboard.type('harbour');
      await app.page.keyboard.press('Enter');
      await app.page.type('[data-testid="find-replacement"]', 'port');
    },
  },
  {
    name: 'scene-search',
    async setup(app) {
      await openHarbour(app);
      await app.page.click('button[title="Search all scenes (Ctrl+Shift+F)"]');
      await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="scene-search-query"]'));
      await app.page.keyboard.type('harbour');
      await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="scene-search-result"]').length === 3);
    },
  },
  {
    name: 'version-history',
    async setup(app) {
      const { sceneIds } = await openHarbour(app);
      const now = Date.now();
      for (const [minutes, words] of [[3, 140], [95, 120], [60 * 30, 80]]) {
        query(
          databaseFile(app),
          'INSERT INTO scene_versions (id, scene_id, content, word_count, saved_at) VALUES (:id, :scene, :content, :words, :at);',
          { id: randomUUID(), scene: sceneIds[0], content: prose(words, minutes), words, at: new Date(now - minutes * 60000).toISOString() },
        );
      }
      await app.page.click('button[title="Version history"]');
      await app.page.waitForSelector('[data-testid="version-row"]');
      await app.page.click('[data-testid="version-row"]:nth-child(2)');
    },
  },
  {
    name: 'scene-details',
    async setup(app) {
      const { storyId, sceneIds } = await openHarbour(app);
      const mara = await app.call('bible.createCharacter', { storyId, fields: { name: 'Mara Quill' } });
      await app.call('bible.createCharacter', { storyId, fields: { name: 'Old Tobin' } });
      const pier = await app.call('bible.createLocation', { storyId, fields: { name: 'North Pier' } });
      await app.call('library.updateScene', {
        id: sceneIds[0],
        fields: { pov_character_id: mara.id, location_id: pier.id, mood: 'uneasy, cold', timeline_date: 'Night 1', notes: 'The boat is gone: who cut the rope?' },
      });
      await app.page.waitForFunction(() =>
        [...document.querySelectorAll('[data-testid="scene-details"] option')].some((o) => o.selected && o.text === 'North Pier'),
      );
    },
  },
];
