// Shared steps for the export dialog's end-to-end tests and screenshots.

/** Polls `condition` (sync or async) until it holds; fails naming `what` after `timeoutMs`. */
export async function waitFor(condition, what, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** The "Export" button of one format's row. */
export const exportButton = (formatId) => `[data-testid="export-row-${formatId}"] button`;

/** A story with one chapter and the given scenes ({title, content}), made through the bridge. */
export async function makeExportStory(app, { title, chapter = 'Chapter One', scenes = [] }) {
  const story = await app.call('library.createStory', { title });
  const made = await app.call('library.createChapter', { storyId: story.id, partId: null, title: chapter });
  const sceneIds = [];
  for (const scene of scenes) {
    const created = await app.call('library.createScene', { chapterId: made.id, storyId: story.id, title: scene.title ?? '' });
    if (scene.content) {
      const words = scene.content.replace(/<[^>]*>/g, ' ').split(' ').filter(Boolean).length;
      await app.call('library.updateScene', { id: created.id, fields: { content: scene.content, word_count: words } });
      await app.call('library.updateSceneWordCount', { sceneId: created.id, words });
    }
    sceneIds.push(created.id);
  }
  return { storyId: story.id, chapterId: made.id, sceneIds };
}

async function cardOf(app, title) {
  const selector = '[data-testid="story-card"]';
  await app.page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].some((c) => c.textContent.includes(t)),
    { timeout: 10_000 },
    selector,
    title,
  );
  const cards = await app.page.$$(selector);
  for (const card of cards) if ((await card.evaluate((c) => c.textContent)).includes(title)) return card;
  throw new Error(`no card for ${title}`);
}

/**
 * Opens the story from its card (going back to the library first if need be) and the export dialog
 * from the navigator's "Export story" button.
 */
export async function openExportFromNavigator(app, title) {
  const back = await app.page.$('button[title="Back to Library"]');
  if (back) await back.click();
  const card = await cardOf(app, title);
  await card.click();
  await app.page.waitForSelector('button[title="Export story"]', { timeout: 10_000 });
  await app.page.click('button[title="Export story"]');
  await app.page.waitForSelector('[data-testid="export-dialog"]');
}

/** Opens the export dialog from a story card's menu (going back to the library first if need be). */
export async function openExportFromCard(app, title) {
  const back = await app.page.$('button[title="Back to Library"]');
  if (back) await back.click();
  const card = await cardOf(app, title);
  await card.hover();
  const menu = await card.$('[data-testid="story-menu-button"]');
  await menu.click();
  const item = await app.page.waitForSelector('xpath///*[@role="menuitem" and contains(., "Export")]');
  await item.click();
  await app.page.waitForSelector('[data-testid="export-dialog"]');
}

/**
 * A story of loose chapters and chapters in parts, each with one scene holding its title's text,
 * made through the bridge. `chapters` is a list of {title, part} (part: a part title or none).
 */
export async function makeChapteredStory(app, { title, chapters }) {
  const story = await app.call('library.createStory', { title });
  const parts = new Map();
  const made = [];
  for (const chapter of chapters) {
    let partId = null;
    if (chapter.part) {
      if (!parts.has(chapter.part)) parts.set(chapter.part, (await app.call('library.createPart', { storyId: story.id, title: chapter.part })).id);
      partId = parts.get(chapter.part);
    }
    const row = await app.call('library.createChapter', { storyId: story.id, partId, title: chapter.title });
    const scene = await app.call('library.createScene', { chapterId: row.id, storyId: story.id, title: '' });
    await app.call('library.updateScene', { id: scene.id, fields: { content: `<p>${chapter.title} text.</p>`, word_count: 2 } });
    made.push(row.id);
  }
  return { storyId: story.id, chapterIds: made };
}

/** Shows one tab of the export dialog ("Format", "Chapters" or "Settings"). */
export async function showExportTab(app, name) {
  const tabs = await app.page.$$('[role="tab"]');
  for (const tab of tabs) if ((await tab.evaluate((t) => t.textContent)) === name) await tab.click();
  await app.page.waitForSelector(`[role="tab"][aria-selected="true"]`);
}
