// Shared steps for the editor's end-to-end tests, screenshots and benchmark: a story made through
// the bridge, the story view opened as the writer opens it, scenes selected, the database read
// with the sqlite3 shell.
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';

/** A paragraph of prose, `words` words long, as stored HTML. */
export function prose(words, seed = 0) {
  const vocabulary = (
    'the lamp at the end of the pier had gone out long before she reached it and the water ' +
    'below was black and quiet except where the rope knocked against the posts she counted ' +
    'her steps as her father had taught her twelve to the bollard nine more to the ladder'
  ).split(' ');
  const out = [];
  for (let i = 0; i < words; i++) out.push(vocabulary[(i * 7 + seed) % vocabulary.length]);
  out[0] = out[0][0].toUpperCase() + out[0].slice(1);
  return `<p>${out.join(' ')}.</p>`;
}

/** Stored HTML of `total` words in paragraphs of about `perParagraph` words. */
export function longScene(total, perParagraph = 20) {
  let html = '';
  for (let done = 0, i = 0; done < total; i++) {
    const n = Math.min(perParagraph, total - done);
    html += prose(n, i);
    done += n;
  }
  return html;
}

/**
 * Words of stored HTML, counted as the editor counts: blocks, line breaks and rules separate; a
 * Han or kana character is a word; a piece of punctuation and symbols only is none.
 */
export function plainWords(html) {
  const ideograph = /[\u3005-\u3007\u3041-\u309f\u30a0-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]/gu;
  return html
    .split(/<\/(?:p|h[1-6]|li|blockquote)>|<br>|<hr>/)
    .map((block) => block.replace(/<[^>]*>/g, '').replace(/&nbsp;/g, '\u00a0').replace(/&amp;/g, '&').replace(/&[a-z]+;/g, 'x'))
    .reduce((n, text) => {
      const kept = text.replace(/[\p{P}\p{S}]/gu, '');
      const ideographs = (kept.match(ideograph) ?? []).length;
      return n + ideographs + kept.replace(ideograph, ' ').split(' ').filter(Boolean).length;
    }, 0);
}

/**
 * Creates a story with one chapter holding the given scenes; each scene's stored content and
 * count are set as the editor would have saved them. Returns the records' ids.
 */
export async function makeStory(app, { title = 'The Lighthouse', target = null, scenes = [{ title: 'Arrival' }] } = {}) {
  const story = await app.call('library.createStory', { title });
  if (target !== null) await app.call('library.updateStory', { id: story.id, fields: { target_words: target } });
  const chapter = await app.call('library.createChapter', { storyId: story.id, partId: null, title: 'Chapter One' });
  const ids = [];
  for (const scene of scenes) {
    const created = await app.call('library.createScene', { chapterId: chapter.id, storyId: story.id, title: scene.title ?? '' });
    if (scene.content) {
      const words = plainWords(scene.content);
      await app.call('library.updateScene', { id: created.id, fields: { content: scene.content, word_count: words } });
      await app.call('library.updateSceneWordCount', { sceneId: created.id, words });
    }
    ids.push(created.id);
  }
  return { storyId: story.id, chapterId: chapter.id, sceneIds: ids };
}

/** Opens a story from its card in the library, as the writer does. */
export async function openStory(app, title) {
  const { page } = app;
  await page.waitForFunction(
    (t) => [...document.querySelectorAll('[data-testid="story-card"]')].some((c) => c.textContent.includes(t)),
    { timeout: 10_000 },
    title,
  );
  await page.evaluate((t) => {
    const card = [...document.querySelectorAll('[data-testid="story-card"]')].find((c) => c.textContent.includes(t));
    card.click();
  }, title);
  await page.waitForSelector('[data-testid="scene-editor"]', { timeout: 10_000 });
}

/** Makes `sceneId` the open scene and waits until the editor shows it. */
export async function openScene(app, sceneId) {
  await app.call('library.setActiveScene', { id: sceneId });
  await app.page.waitForSelector('[data-testid="scene-editor"] .ProseMirror', { timeout: 10_000 });
  await app.page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent === 'Saved', {
    timeout: 10_000,
  });
}

/** Puts the caret at the end of the text and gives the writing area the keyboard focus. */
export async function focusEnd(app) {
  await app.page.evaluate(() => {
    const el = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
    el.focus();
    const range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  });
}

export async function saveState(app) {
  return app.page.evaluate(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent ?? null);
}

export async function waitForSaved(app, timeout = 10_000) {
  await app.page.waitForFunction(() => document.querySelector('[data-testid="editor-save-state"]')?.textContent === 'Saved', {
    timeout,
  });
}

export async function editorHtml(app) {
  return app.page.evaluate(() => document.querySelector('[data-testid="scene-editor"] .ProseMirror').innerHTML);
}

export async function setPreferences(app, changes) {
  await app.call('settings.update', { settings: changes });
}

export function databaseFile(app) {
  return path.join(app.dataDir, 'velnor.db');
}

/** Runs one query with named parameters through the sqlite3 shell; rows as objects. */
export function query(file, sql, params = {}) {
  const lines = Object.entries(params).map(([name, value]) => `.parameter set :${name} ${JSON.stringify(String(value))}`);
  const out = execFileSync('sqlite3', ['-json', file], { input: `.timeout 5000\n${lines.join('\n')}\n${sql}\n`, encoding: 'utf8' });
  return out.trim() ? JSON.parse(out) : [];
}

/** The stored row of a scene. */
export function storedScene(app, sceneId) {
  return query(databaseFile(app), 'SELECT content, word_count FROM scenes WHERE id = :id;', { id: sceneId })[0];
}

/** Polls the database until `check(rows)` holds (the core writes on its own thread). */
export async function waitForRows(app, sql, params, check, timeout = 10_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const rows = query(databaseFile(app), sql, params);
    if (check(rows)) return rows;
    if (Date.now() > deadline) throw new Error(`rows never matched: ${JSON.stringify(rows)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/**
 * Holds the database's write lock from another connection, as a busy disk or another program
 * would, until `release()` is called. Resolves once the lock is held.
 */
export function holdWriteLock(file) {
  return new Promise((resolve, reject) => {
    const shell = spawn('sqlite3', [file], { stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    shell.stdout.on('data', (d) => {
      out += d;
      if (out.includes('locked')) {
        resolve({
          release: () =>
            new Promise((done) => {
              shell.once('exit', done);
              shell.stdin.end('COMMIT;\n.quit\n');
            }),
        });
      }
    });
    shell.on('error', reject);
    shell.stdin.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
  });
}
