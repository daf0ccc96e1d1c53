// The library in the real window: creating, finding, archiving and deleting stories, covers,
// the dashboard's figures, the theme and the "?" key.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { PAPER, parseHex, throughSepia } from '../page/styles/sepia-palette.js';
import {
  clickButton,
  clickTitled,
  coverPng,
  fill,
  frames,
  makeStory,
  recordedSince,
  stories,
  textsOf,
  waitForText,
  waitForTexts,
  writeSession,
} from './library-support.mjs';

const CARD_TITLES = '[data-testid="story-card"] [data-testid="story-title"]';

/** Opens the menu of the card titled `title` and chooses `entry`. */
async function cardMenu(app, title, entry) {
  const cards = await app.page.$$('[data-testid="story-card"]');
  for (const card of cards) {
    if ((await card.$eval('[data-testid="story-title"]', (el) => el.textContent.trim())) !== title) continue;
    await card.hover();
    await (await card.$('[data-testid="story-menu-button"]')).click();
    await clickButton(app, entry, '[role="menu"]');
    return;
  }
  throw new Error(`no card titled ${title}`);
}

/** A fresh library: every story of the previous test deleted through the core. */
async function emptyLibrary(app) {
  for (const story of await stories(app)) await app.call('library.deleteStory', { id: story.id });
  await app.call('library.loadStories');
  await app.page.keyboard.press('Escape');
}

describe('the library', () => {
  let app;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
  });
  after(async () => app?.close());
  beforeEach(async () => emptyLibrary(app));

  it('invites the writer to create a first story while the library is empty', async () => {
    await waitForText(app, '[data-testid="story-list-empty"]', 'No stories yet. Create your first story!');
    await waitForText(app, '[data-testid="library-summary"]', 'No stories yet. Create your first one.');
    assert.ok(await app.page.$('[data-testid="dashboard-empty"]'));
    assert.equal(await app.page.$('[data-testid="total-words"]'), null);
  });

  it('creates a story with its tags, including one typed and not yet entered', async () => {
    await clickButton(app, 'New');
    await app.page.waitForSelector('[data-testid="story-dialog"]');
    assert.equal(await app.page.evaluate(() => document.activeElement?.getAttribute('name')), 'title');
    await app.page.keyboard.type('Dragon Song');
    await app.page.select('[data-testid="story-dialog"] select[name="genre"]', 'Fantasy');
    await app.page.type('[data-testid="story-dialog"] textarea[name="synopsis"]', 'The last dragon wakes.');
    const tags = '[data-testid="tag-field"] input';
    await app.page.type(tags, 'Sci-Fi,');
    await app.page.type(tags, 'sci-fi ');
    await app.page.keyboard.press('Enter');
    await app.page.type(tags, 'Epic');
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.press('Backspace'); // an empty entry: the last tag goes
    await app.page.type(tags, 'Dragons');
    assert.equal(await app.page.$eval('select[name="language"]', (el) => el.value), '');
    await app.page.select('[data-testid="story-dialog"] select[name="language"]', 'en-GB');
    await clickButton(app, 'Create story');
    await app.page.waitForSelector('[data-testid="story-dialog"]', { hidden: true });
    await waitForText(app, CARD_TITLES, 'Dragon Song');

    const [story] = await stories(app);
    assert.equal(story.title, 'Dragon Song');
    assert.equal(story.genre, 'Fantasy');
    assert.equal(story.synopsis, 'The last dragon wakes.');
    assert.equal(story.status, 'drafting');
    assert.deepEqual(story.tags, ['sci-fi', 'dragons']);
    assert.equal(story.target_words, null);
    assert.equal(story.language, 'en-GB');
  });

  it('does not save a blank title, and Cancel saves nothing', async () => {
    // Right after the previous test's story: the reopened dialog must not hold its title.
    await clickButton(app, 'New');
    await app.page.waitForFunction(() => document.activeElement?.getAttribute('name') === 'title');
    await app.page.keyboard.type('   ');
    assert.equal(await app.page.$eval('input[name="title"]', (el) => el.value), '   ');
    await clickButton(app, 'Create story');
    // The click was handled when it returned; one bridge round trip lets any call it made land.
    await app.call('app.info');
    assert.ok(await app.page.$('[data-testid="story-dialog"]'), 'the dialog stays open');
    assert.deepEqual(await stories(app), []);
    await clickButton(app, 'Cancel');
    await app.page.waitForSelector('[data-testid="story-dialog"]', { hidden: true });
    assert.deepEqual(await stories(app), []);
  });

  it('sets and clears the NaNoWriMo goal', async () => {
    await clickButton(app, 'New');
    await app.page.keyboard.type('November');
    await clickButton(app, 'NaNoWriMo');
    await waitForText(app, '[data-testid="nanowrimo-line"]', '🏆 NaNoWriMo mode — 50,000 words in 30 days');
    assert.equal(await app.page.$eval('input[name="target"]', (el) => el.value), '50000');
    await clickButton(app, 'NaNoWriMo');
    assert.equal(await app.page.$eval('input[name="target"]', (el) => el.value), '');
    assert.equal(await app.page.$('[data-testid="nanowrimo-line"]'), null);
    await fill(app, 'input[name="target"]', '50000'); // typed by hand: the same
    await app.page.waitForSelector('[data-testid="nanowrimo-line"]');
    await clickButton(app, 'Create story');
    await app.page.waitForSelector('[data-testid="story-dialog"]', { hidden: true });
    assert.equal((await stories(app))[0].target_words, 50000);
  });

  it('edits a story from its card, refilled from the story', async () => {
    const made = await makeStory(app, { title: 'Night Train', genre: 'Mystery', target: 80000, tags: ['rail'] });
    await app.call('library.updateStory', { id: made.story, fields: { language: 'pt-PT' } });
    await app.call('library.loadStories');
    await waitForText(app, CARD_TITLES, 'Night Train');
    await cardMenu(app, 'Night Train', 'Edit');
    await waitForText(app, '[role="dialog"] h2', 'Edit Story');
    assert.equal(await app.page.$eval('input[name="target"]', (el) => el.value), '80000');
    assert.equal(await app.page.$eval('select[name="genre"]', (el) => el.value), 'Mystery');
    assert.equal(await app.page.$eval('select[name="language"]', (el) => el.value), 'pt-PT');
    await app.page.select('select[name="language"]', 'pt-BR');
    await fill(app, 'input[name="title"]', 'Night Train to Lisbon');
    await app.page.select('select[name="genre"]', '');
    await app.page.select('select[name="status"]', 'revising');
    await clickButton(app, 'Save changes');
    await waitForText(app, CARD_TITLES, 'Night Train to Lisbon');
    const [story] = await stories(app);
    assert.equal(story.genre, null);
    assert.equal(story.status, 'revising');
    assert.deepEqual(story.tags, ['rail']);
    assert.equal(story.language, 'pt-BR');
  });

  it('finds "DRA" among unarchived stories, and among archived ones with the toggle on', async () => {
    await makeStory(app, { title: 'Dragon Song' });
    await makeStory(app, { title: 'Dragonfly Summer', archived: true });
    await makeStory(app, { title: 'Night Train' });
    await app.call('library.loadStories');
    await fill(app, '[data-testid="story-search"]', 'DRA');
    assert.deepEqual(await waitForTexts(app, CARD_TITLES, ['Dragon Song']), ['Dragon Song']);
    await app.page.click('[data-testid="archived-toggle"]');
    assert.equal(await app.page.$eval('[data-testid="archived-toggle"]', (el) => el.title), 'Hide archived stories');
    const both = await waitForTexts(app, CARD_TITLES, ['Dragonfly Summer', 'Dragon Song']);
    assert.deepEqual([...both].sort(), ['Dragon Song', 'Dragonfly Summer']);
    await fill(app, '[data-testid="story-search"]', 'zeppelin');
    await waitForText(app, '[data-testid="story-list-empty"]', 'No stories match your search.');
    await fill(app, '[data-testid="story-search"]', '');
    await app.page.click('[data-testid="archived-toggle"]');
    assert.equal(await app.page.$eval('[data-testid="archived-toggle"]', (el) => el.title), 'Show archived stories');
  });

  it('archives and unarchives from the card menu', async () => {
    await makeStory(app, { title: 'Dragon Song' });
    await app.call('library.loadStories');
    await waitForText(app, CARD_TITLES, 'Dragon Song');
    await cardMenu(app, 'Dragon Song', 'Archive');
    await waitForText(app, '[data-testid="story-list-empty"]', 'No stories yet. Create your first story!');
    assert.equal((await stories(app))[0].archived, true);
    await app.page.click('[data-testid="archived-toggle"]');
    await cardMenu(app, 'Dragon Song', 'Unarchive');
    await app.page.click('[data-testid="archived-toggle"]');
    await waitForText(app, CARD_TITLES, 'Dragon Song');
    assert.equal((await stories(app))[0].archived, false);
  });

  it('deletes a story only when the confirmation is answered OK', async () => {
    await makeStory(app, { title: 'Dragon Song' });
    await app.call('library.loadStories');
    await waitForText(app, CARD_TITLES, 'Dragon Song');
    const seen = (await app.call('test.recorded')).length;

    await app.call('test.scriptAnswers', { answers: [false] });
    await cardMenu(app, 'Dragon Song', 'Delete');
    await app.page.waitForFunction((n) => window.__velnor.call('test.recorded').then((r) => r.length > n), {}, seen);
    await app.call('app.info'); // every earlier call has been answered
    assert.deepEqual(
      (await recordedSince(app, seen)).map((r) => [r.kind, r.text]),
      [['confirm', 'Delete "Dragon Song"? This cannot be undone.']],
    );
    assert.equal((await stories(app)).length, 1);

    await app.call('test.scriptAnswers', { answers: [true] });
    await cardMenu(app, 'Dragon Song', 'Delete');
    await waitForText(app, '[data-testid="story-list-empty"]', 'No stories yet. Create your first story!');
    assert.equal((await stories(app)).length, 0);
  });

  it('counts every story in the dashboard figures, and the year of history fits its column', async () => {
    const lighthouse = await makeStory(app, {
      title: 'The Lighthouse',
      chapters: [{ title: 'Fog', scenes: [{ title: 'Ladder', words: 14_000 }] }],
    });
    const train = await makeStory(app, { title: 'Night Train', target: 5000, chapters: [{ title: 'One', scenes: [{ title: 'Platform', words: 1001 }] }] });
    await makeStory(app, { title: 'Old Drafts', archived: true, chapters: [{ title: 'X', scenes: [{ title: 'Y', words: 48 }] }] });
    await makeStory(app, { title: 'Salt & Iron' });
    await makeStory(app, { title: 'Glass Orchard' });
    // Today's words went to two stories; the lighthouse is the story updated last.
    await writeSession(app, lighthouse.story, lighthouse.Ladder, 300);
    await writeSession(app, train.story, train.Platform, 250);
    await app.call('library.updateStory', { id: lighthouse.story, fields: { synopsis: 'The light went out.' } });
    await app.call('library.loadStories');

    await waitForText(app, '[data-testid="library-summary"]', '4 stories · 15.0k words written');
    await waitForText(app, '[data-testid="total-words-value"]', '15,049');
    assert.equal(await app.page.$eval('[data-testid="total-words-note"]', (el) => el.textContent), '1h 1m read');
    await waitForText(app, '[data-testid="writing-streak-value"]', '1 day');
    assert.equal(await app.page.$eval('[data-testid="writing-streak-note"]', (el) => el.textContent), 'Keep it up!');
    await waitForText(app, '[data-testid="todays-words-value"]', '550');
    assert.equal(await app.page.$eval('[data-testid="todays-words-note"]', (el) => el.textContent), 'Goal: 500');
    // The goal is reached: its bar is full and green.
    assert.equal(
      await app.page.$eval('[data-testid="todays-words"] [role="progressbar"]', (el) => [el.getAttribute('aria-valuenow'), el.firstElementChild.className.includes('bg-green-500')].join()),
      '100,true',
    );
    const recent = await textsOf(app, '[data-testid="recent-story-title"]');
    assert.equal(recent.length, 3);
    assert.equal(recent[0], 'The Lighthouse');
    assert.ok(!recent.includes('Old Drafts'));
    await waitForText(app, '[data-testid="heatmap-figures"] span', '1 days active');
    await waitForText(app, '[data-testid="heatmap-figures"] span', '550 words total');
    assert.equal(await app.page.$$eval('[data-testid="heatmap-grid"] > span', (els) => els.length), 364);
    // Today's cell carries the day's words; the day names stand beside Monday, Wednesday, Friday.
    const today = await app.page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    assert.equal(await app.page.$eval(`[data-testid="heatmap-grid"] [data-date="${today}"]`, (el) => el.title), `${today}: 550 words`);
    assert.equal(
      await app.page.$eval(`[data-testid="heatmap-grid"] [data-date="${today}"]`, (el) => [...el.parentElement.children].indexOf(el) % 7),
      new Date().getDay(),
    );
    assert.deepEqual(await app.page.$$eval('[data-testid="heatmap-days"] span', (els) => els.map((el) => el.textContent)), ['', 'Mon', '', 'Wed', '', 'Fri', '']);
    // At the default window size the whole year shows, without a scroll bar.
    const [scrolled, shown] = await app.page.$eval('[data-testid="heatmap"] [role="group"]', (el) => [el.scrollWidth, el.clientWidth]);
    assert.ok(scrolled <= shown, `${scrolled} px of weeks in ${shown} px`);
    const cardWords = await textsOf(app, '[data-testid="story-words"]');
    assert.ok(cardWords.includes('14.0k words') && cardWords.includes('1.0k words'), cardWords.join());
  });

  it("shows each story's words from the core's figures, holding no scenes until a story opens, and then only its own", async () => {
    assert.match(app.logs.join(''), /\[startup\] stories-painted \d/);
    const harbour = await makeStory(app, { title: 'Harbour', chapters: [{ title: 'One', scenes: [{ title: 'Quay', words: 1234 }] }] });
    const orchard = await makeStory(app, { title: 'Orchard', chapters: [{ title: 'One', scenes: [{ title: 'Frost', words: 300 }] }] });
    await app.call('library.loadStories');
    await waitForText(app, '[data-testid="library-summary"]', '2 stories · 1.5k words written');
    const atLibrary = await app.call('library.snapshot');
    assert.deepEqual(atLibrary.upsert.scenes, []);
    assert.equal(atLibrary.upsert.figures.find((f) => f.id === harbour.story).words, 1234);
    // A save in a story nobody has open reaches its card through its figures.
    await app.call('library.updateSceneWordCount', { sceneId: orchard.Frost, words: 700 });
    await app.page.waitForFunction(() =>
      [...document.querySelectorAll('[data-testid="story-words"]')].some((el) => el.textContent.trim() === '700 words'),
    );

    await app.page.evaluate(() =>
      [...document.querySelectorAll('[data-testid="story-card"]')].find((c) => c.textContent.includes('Harbour')).click(),
    );
    await app.page.waitForSelector('[data-testid="navigator-story-title"]');
    const inStory = await app.call('library.snapshot');
    assert.deepEqual(inStory.upsert.scenes.map((s) => s.id), [harbour.Quay]);
    assert.deepEqual(inStory.upsert.chapters.map((c) => c.id), [harbour.One]);
    await app.page.click('[data-testid="back-to-library"]');
    await waitForText(app, '[data-testid="library-summary"]', '2 stories · 1.9k words written');
  });

  it('sets a cover from a picked .JPG file, keeps it when the dialog is cancelled or the file unreadable, and removes it', async () => {
    const ids = await makeStory(app, { title: 'Dragon Song' });
    await app.call('library.loadStories');
    await waitForText(app, CARD_TITLES, 'Dragon Song');
    const dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-cover-'));
    const file = path.join(dir, 'Cover.JPG');
    const bytes = coverPng(20, 30);
    writeFileSync(file, bytes);

    await app.page.click('[data-testid="cover-thumbnail"]');
    await waitForText(app, '[data-testid="cover-dialog"] span', 'No cover image');
    await app.call('test.scriptAnswers', { answers: [file] });
    await clickButton(app, 'Upload cover image');
    await app.page.waitForSelector('[data-testid="cover-dialog"] img');
    const expected = `data:image/jpeg;base64,${bytes.toString('base64')}`;
    assert.equal((await stories(app)).find((s) => s.id === ids.story).cover_image, expected);
    const picked = (await app.call('test.recorded')).filter((r) => r.kind === 'open').at(-1);
    assert.equal(picked.text, 'Images');

    await app.call('test.scriptAnswers', { answers: [null] }); // cancelled
    await clickButton(app, 'Change cover');
    await app.page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Change cover' && !b.disabled));
    assert.equal((await stories(app))[0].cover_image, expected);

    await app.call('test.scriptAnswers', { answers: [path.join(dir, 'gone.png')] }); // cannot be read
    await clickButton(app, 'Change cover');
    await app.page.waitForFunction(() => window.__velnor.call('test.recorded').then((r) => r.at(-1)?.kind === 'open'));
    await app.page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Change cover' && !b.disabled));
    assert.equal((await stories(app))[0].cover_image, expected);

    await clickTitled(app, 'Remove cover', '[data-testid="cover-dialog"]');
    await waitForText(app, '[data-testid="cover-dialog"] span', 'No cover image');
    assert.equal((await stories(app))[0].cover_image, null);
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="cover-dialog"]', { hidden: true });
  });

  it('switches the theme from sepia to dark in the settings panel', async () => {
    await clickTitled(app, 'Settings');
    await app.page.waitForSelector('[data-testid="settings-panel"]');
    await app.page.click('[data-testid="settings-panel"] button[data-value="sepia"]');
    await app.page.waitForSelector('html.sepia');
    // Sepia is a palette of its own: the paper colour, and no filter over the window.
    const body = () => app.page.evaluate(() => ({ filter: getComputedStyle(document.body).filter, background: getComputedStyle(document.body).backgroundColor }));
    assert.deepEqual(await body(), { filter: 'none', background: `rgb(${throughSepia(parseHex(PAPER.page)).join(', ')})` });
    await app.page.click('[data-testid="settings-panel"] button[data-value="dark"]');
    await app.page.waitForSelector('html.dark');
    assert.equal(await app.page.evaluate(() => document.documentElement.className), 'dark');
    assert.deepEqual(await body(), { filter: 'none', background: 'rgb(17, 24, 39)' });
    await app.page.click('[data-testid="settings-panel"] button[data-value="light"]');
    await app.page.waitForFunction(() => document.documentElement.className === '');
    await app.page.keyboard.press('Escape');
  });

  it('opens the shortcuts with "?" outside a field, types it inside one', async () => {
    await app.page.click('[data-testid="story-search"]');
    await app.page.keyboard.type('?');
    assert.equal(await app.page.$eval('[data-testid="story-search"]', (el) => el.value), '?');
    await frames(app);
    assert.equal(await app.page.$('[data-testid="shortcuts-panel"]'), null);
    await fill(app, '[data-testid="story-search"]', '');

    await app.page.evaluate(() => document.activeElement.blur());
    await app.page.keyboard.type('?');
    await app.page.waitForSelector('[data-testid="shortcuts-panel"]');
    const groups = await textsOf(app, '[data-testid="shortcuts-panel"] h3');
    assert.deepEqual(groups, ['Editor', 'View']);
    const keys = await app.page.$$eval('[data-testid="shortcuts-panel"] li', (rows) =>
      rows.map((r) => [r.firstElementChild.textContent, [...r.querySelectorAll('kbd')].map((k) => k.textContent).join('+')].join(' = ')),
    );
    assert.ok(keys.includes('Document search = Ctrl+Shift+F'));
    assert.ok(keys.includes('Show keyboard shortcuts = ?'));
    await app.page.keyboard.type('?');
    await app.page.waitForSelector('[data-testid="shortcuts-panel"]', { hidden: true });
  });
});
