// Shared steps for the library, navigator and settings tests and screenshots: stories built
// through the bridge, buttons found by their visible text or tooltip, waits on what the window
// shows (never on time).
import { deflateSync } from 'node:zlib';

/** Two painted frames: what the last change drew is on screen. */
export function frames(app) {
  return app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/** Waits until `selector` matches an element whose text equals `text` (trimmed). */
export async function waitForText(app, selector, text, timeout = 5000) {
  await app.page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].some((el) => el.textContent.trim() === t),
    { timeout },
    selector,
    text,
  );
}

/** Texts of every element matching `selector`, in document order. */
export function textsOf(app, selector) {
  return app.page.$$eval(selector, (els) => els.map((el) => el.textContent.trim()));
}

/** Waits until the texts of `selector` equal `expected` and returns them (the last seen on timeout). */
export async function waitForTexts(app, selector, expected, timeout = 5000) {
  try {
    await app.page.waitForFunction(
      (s, e) => JSON.stringify([...document.querySelectorAll(s)].map((el) => el.textContent.trim())) === e,
      { timeout },
      selector,
      JSON.stringify(expected),
    );
  } catch {
    /* the caller's assertion shows what was there */
  }
  return textsOf(app, selector);
}

/** Clicks the button (or menu entry) whose visible text is `text`, inside `within` if given. */
export async function clickButton(app, text, within = 'body') {
  const handle = await app.page.waitForFunction(
    (w, t) =>
      [...document.querySelectorAll(`${w} button, ${w} [role="menuitem"]`)].find(
        (b) => b.textContent.trim() === t && !b.disabled,
      ),
    { timeout: 5000 },
    within,
    text,
  );
  await handle.asElement().click();
}

/** Clicks the element whose tooltip (title) is `title`. */
export async function clickTitled(app, title, within = 'body') {
  const selector = `${within} [title="${title}"]`;
  await app.page.waitForSelector(selector, { timeout: 5000 });
  await app.page.click(selector);
}

/** Types into the field matched by `selector` after emptying it. */
export async function fill(app, selector, text) {
  await app.page.waitForSelector(selector);
  await app.page.click(selector, { clickCount: 3 });
  await app.page.keyboard.press('Backspace');
  if (text) await app.page.type(selector, text);
}

/** Every live story as the core's library holds it after a fresh load. */
export async function stories(app) {
  await app.call('library.loadStories');
  const snapshot = await app.call('library.snapshot');
  return snapshot.upsert?.stories ?? [];
}

/**
 * A story with its structure, made as the writer would have made it:
 * { title, genre, synopsis, status, target, archived, parts: [{ title, chapters }], chapters: [...] }
 * where a chapter is { title, scenes: [{ title, words }] }. Returns the ids by title.
 */
export async function makeStory(app, spec) {
  const story = await app.call('library.createStory', {
    title: spec.title,
    genre: spec.genre ?? null,
    synopsis: spec.synopsis ?? null,
  });
  const fields = {};
  if (spec.status) fields.status = spec.status;
  if (spec.target) fields.target_words = spec.target;
  if (spec.tags) fields.tags = spec.tags;
  if (Object.keys(fields).length) await app.call('library.updateStory', { id: story.id, fields });
  if (spec.archived) await app.call('library.archiveStory', { id: story.id, archived: true });
  const ids = { story: story.id };
  const addChapter = async (chapter, partId) => {
    const c = await app.call('library.createChapter', { storyId: story.id, partId, title: chapter.title });
    ids[chapter.title] = c.id;
    if (chapter.status) await app.call('library.updateChapter', { id: c.id, fields: { status: chapter.status } });
    for (const scene of chapter.scenes ?? []) {
      const s = await app.call('library.createScene', { chapterId: c.id, storyId: story.id, title: scene.title ?? '' });
      ids[scene.title || `scene-${s.id}`] = s.id;
      if (scene.words) await app.call('library.updateSceneWordCount', { sceneId: s.id, words: scene.words });
    }
  };
  for (const chapter of spec.chapters ?? []) await addChapter(chapter, null);
  for (const part of spec.parts ?? []) {
    const p = await app.call('library.createPart', { storyId: story.id, title: part.title });
    ids[part.title] = p.id;
    for (const chapter of part.chapters ?? []) await addChapter(chapter, p.id);
  }
  return ids;
}

/** A writing session of `words` words on the story, started now (by the core's clock). */
export async function writeSession(app, storyId, sceneId, words) {
  const session = await app.call('editor.openSession', { sceneId, storyId, baseline: 0 });
  await app.call('editor.closeSession', { sessionId: session, wordCount: words });
}

/** Shows the library again so it reloads every story, and waits for the card of `title`. */
export async function reloadLibrary(app, title) {
  await app.call('library.loadStories');
  if (title) await waitForText(app, '[data-testid="story-title"]', title);
}

/** Goes back to the library view if a story is open, closing any dialog first. */
export async function toLibrary(app) {
  await app.page.keyboard.press('Escape');
  const back = await app.page.$('[data-testid="back-to-library"]');
  if (back) await back.click();
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
}

/** Opens a story by clicking its card, and waits for its navigator. */
export async function openStory(app, title) {
  await waitForText(app, '[data-testid="story-title"]', title);
  const cards = await app.page.$$('[data-testid="story-card"]');
  for (const card of cards) {
    const t = await card.$eval('[data-testid="story-title"]', (el) => el.textContent.trim());
    if (t === title) {
      // A long list puts the card below the sidebar's fold; a click there would land on nothing.
      await card.evaluate((el) => el.scrollIntoView({ block: 'center' }));
      const box = await card.boundingBox();
      // The card's empty space right of the status badge, away from its controls.
      await app.page.mouse.click(box.x + box.width / 2, box.y + box.height - 12);
      break;
    }
  }
  await app.page.waitForSelector('[data-testid="structure-navigator"]');
}

/** The recorded host dialogs (alerts, confirmations, open/save) from index `from` on. */
export async function recordedSince(app, from = 0) {
  return (await app.call('test.recorded')).slice(from);
}

// ---- a cover picture for the tests and screenshots ----


const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/**
 * A book cover as PNG bytes: a dusk sky over dark hills with a pale moon. Width and height in
 * pixels (2 : 3 suits the cover frames).
 */
export function coverPng(width = 200, height = 300) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    const t = y / height;
    for (let x = 0; x < width; x++) {
      // Sky from deep indigo to ember orange near the horizon.
      let r = 30 + 200 * t * t;
      let g = 27 + 90 * t * t;
      let b = 75 + 40 * t - 60 * t * t;
      const dx = x - width * 0.66;
      const dy = y - height * 0.3;
      if (dx * dx + dy * dy < (width * 0.12) ** 2) [r, g, b] = [246, 236, 210];
      const hill = height * (0.72 + 0.05 * Math.sin(x / (width / 6)));
      if (y > hill) [r, g, b] = [24, 20, 38];
      row[1 + x * 3] = Math.max(0, Math.min(255, r));
      row[2 + x * 3] = Math.max(0, Math.min(255, g));
      row[3 + x * 3] = Math.max(0, Math.min(255, b));
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // colour type: RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
