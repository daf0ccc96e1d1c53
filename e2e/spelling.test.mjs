// Spell checking in the writer's languages in the real window: a story's language picks the
// dictionary, the setting serves stories without one, and the personal dictionary and "Ignore"
// act at once (the dictionary also after a restart).
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { makeStory, openScene, openStory } from './editor-support.mjs';
import { markedWordAt, waitForMark, wordCentre } from './spelling-support.mjs';

const ENGLISH = '<p>The grey harbour was full of colour; she walked there, barely awake, and wierd boats recieve Zorblat.</p>';
const GERMAN = '<p>Das Mädchen fährt mit dem Fahhrad über die Straße zum harbour.</p>';

describe('spell checking', () => {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-spelling-'));
  let app;
  let ids;
  const english = () => ids.sceneIds[0];
  const german = () => ids.sceneIds[1];
  const setLanguage = (language) => app.call('library.updateStory', { id: ids.storyId, fields: { language } });

  before(async () => {
    app = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    ids = await makeStory(app, { title: 'Harbour Lights', scenes: [{ title: 'English', content: ENGLISH }, { title: 'German', content: GERMAN }] });
    await setLanguage('en-GB');
    await openStory(app, 'Harbour Lights');
  });
  after(async () => {
    await app?.close();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('checks a British English story in British English', async () => {
    await openScene(app, english());
    await waitForMark(app, 'recieve', true);
    // Suffixed forms too: the British dictionary's own rules must survive the build's conversion.
    for (const word of ['grey', 'harbour', 'colour', 'walked', 'barely']) assert.equal(await markedWordAt(app, word), '', word);

    // The page's menu over the misspelt word, with the checker's suggestion first.
    const { x, y } = await wordCentre(app, 'recieve');
    await app.page.mouse.click(x, y, { button: 'right' });
    const entries = await app.page.waitForFunction(() => {
      const items = [...document.querySelectorAll('[data-testid="spelling-menu"] [role="menuitem"]')].map((b) => b.textContent);
      return items.length ? items : null;
    }, { timeout: 10_000 });
    const labels = await entries.jsonValue();
    assert.equal(labels[0], 'receive');
    assert.deepEqual(labels.slice(-2), ['Add to dictionary', 'Ignore']);
    await app.page.keyboard.press('Escape');
  });

  it('checks a German story in German, where the English word is misspelt', async () => {
    await setLanguage('de-DE');
    await openScene(app, german());
    await waitForMark(app, 'Fahhrad', true);
    for (const word of ['Mädchen', 'Straße']) assert.equal(await markedWordAt(app, word), '', word);
    assert.equal(await markedWordAt(app, 'harbour'), 'harbour');
  });

  it('checks a story without a language with the dictionaries chosen, any of which may accept a word, or not at all when off', async () => {
    await setLanguage('');
    await app.call('settings.update', { settings: { spellcheck_languages: ['en-US'] } });
    await openScene(app, english());
    await waitForMark(app, 'harbour', true);
    await app.call('settings.update', { settings: { spellcheck_languages: ['en-US', 'de-DE'] } });
    assert.equal(await markedWordAt(app, 'Zorblat'), 'Zorblat');
    await app.call('settings.update', { settings: { spellcheck_languages: ['en-US', 'en-GB'] } });
    await waitForMark(app, 'harbour', false);
    assert.equal(await markedWordAt(app, 'recieve'), 'recieve');

    await app.call('settings.update', { settings: { spellcheck_enabled: false } });
    await waitForMark(app, 'recieve', false);
    await app.call('settings.update', { settings: { spellcheck_enabled: true } });
    await waitForMark(app, 'recieve', true);
  });

  it('stops marking an added word at once and after a restart; an ignored one only for the session', async () => {
    await setLanguage('en-GB');
    await openScene(app, english());
    await waitForMark(app, 'Zorblat', true);
    const clickEntry = async (word, label) => {
      const { x, y } = await wordCentre(app, word);
      await app.page.mouse.click(x, y, { button: 'right' });
      await app.page.waitForSelector('[data-testid="spelling-menu"]', { timeout: 10_000 });
      await app.page.evaluate((l) => {
        [...document.querySelectorAll('[data-testid="spelling-menu"] [role="menuitem"]')].find((b) => b.textContent === l).click();
      }, label);
    };
    await clickEntry('Zorblat', 'Add to dictionary');
    await waitForMark(app, 'Zorblat', false);
    await clickEntry('wierd', 'Ignore');
    await waitForMark(app, 'wierd', false);
    assert.equal(await markedWordAt(app, 'recieve'), 'recieve');
    const stored = await app.call('settings.snapshot');
    assert.deepEqual(stored.set.personal_dictionary, ['Zorblat']);

    await app.close();
    app = await launchVelnor({ dataDir, env: { VELNOR_FAKE_CLOCK: 'now' } });
    await openStory(app, 'Harbour Lights');
    await openScene(app, english());
    await waitForMark(app, 'wierd', true);
    assert.equal(await markedWordAt(app, 'Zorblat'), '');
  });
});
