// Comments on the text and named snapshots in the real window: a comment added on selected words
// stays on them while the text around them is edited and after the program starts again, stays out
// of the plain-text and EPUB exports and goes into the Word document when asked for; a named
// snapshot is taken, compared with the current text and restored, the restore kept undoable.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, makeStory, openScene, openStory, query, waitForRows, waitForSaved } from './editor-support.mjs';
import { exportButton, openExportFromNavigator, showExportTab, waitFor } from './export-support.mjs';

const unzip = (file, entry) => execFileSync('unzip', ['-p', file, entry], { encoding: 'utf8' });

// Selects `words` in the scene's text through the DOM, as a drag would.
async function selectWords(app, words) {
  await app.page.evaluate((w) => {
    const root = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent.indexOf(w);
      if (at < 0) continue;
      root.focus();
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + w.length);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      return;
    }
    throw new Error(`no text ${w}`);
  }, words);
  await app.page.waitForFunction((w) => window.getSelection().toString() === w, {}, words);
}

// Types at the start or the end of the text, the caret put there by the keyboard.
async function typeAt(app, where, text) {
  await app.page.focus('[data-testid="scene-editor"] .ProseMirror');
  await app.page.keyboard.down('Control');
  await app.page.keyboard.press(where === 'end' ? 'End' : 'Home');
  await app.page.keyboard.up('Control');
  await app.page.keyboard.sendCharacter(text);
}

const commentedSpan = (html) => /<span data-comment="(c[0-9a-z]+)">([^<]*)<\/span>/.exec(html);

describe('comments and named snapshots', () => {
  let dataDir;
  let out;
  let app;
  let sceneId;
  const stored = () => query(databaseFile(app), 'SELECT content, comments FROM scenes WHERE id = :id;', { id: sceneId })[0];

  before(async () => {
    dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-notes-'));
    out = mkdtempSync(path.join(os.tmpdir(), 'velnor-notes-out-'));
    app = await launchVelnor({ dataDir });
    const made = await makeStory(app, { title: 'Lamp Light', scenes: [{ title: 'Dawn', content: '<p>The lamp had gone out before dawn.</p>' }] });
    sceneId = made.sceneIds[0];
    await openStory(app, 'Lamp Light');
    await openScene(app, sceneId);
  });
  after(async () => {
    await app?.close();
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(out, { recursive: true, force: true });
  });

  it('adds a comment on the selected words and keeps it on them as the text around is edited and after a restart', async () => {
    await selectWords(app, 'had gone out');
    await app.page.keyboard.down('Control');
    await app.page.keyboard.down('Alt');
    await app.page.keyboard.press('KeyM');
    await app.page.keyboard.up('Alt');
    await app.page.keyboard.up('Control');
    await app.page.waitForSelector('[data-testid="comment-draft"] textarea');
    await app.page.type('[data-testid="comment-draft"] textarea', 'Say why it went out');
    await app.page.click('[data-testid="comment-draft"] button[type="submit"]');

    await typeAt(app, 'start', 'At last, ');
    await typeAt(app, 'end', ' Still dark.');
    const rows = await waitForRows(
      app,
      'SELECT content, comments FROM scenes WHERE id = :id;',
      { id: sceneId },
      (r) => r[0]?.content?.includes('Still dark.') && r[0].content.startsWith('<p>At last, ') && r[0].comments.includes('Say why'),
      30_000,
    );
    await waitForSaved(app, 30_000);
    const span = commentedSpan(rows[0].content);
    assert.ok(span, rows[0].content);
    assert.equal(span[2], 'had gone out');
    const [comment] = JSON.parse(rows[0].comments);
    assert.deepEqual({ id: comment.id, text: comment.text, resolved: comment.resolved }, { id: span[1], text: 'Say why it went out', resolved: false });
    assert.equal(query(databaseFile(app), 'SELECT word_count FROM scenes WHERE id = :id;', { id: sceneId })[0].word_count, 11);

    await app.close();
    app = await launchVelnor({ dataDir });
    await openStory(app, 'Lamp Light');
    await openScene(app, sceneId);
    const html = await app.page.$eval('[data-testid="scene-editor"] .ProseMirror', (e) => e.innerHTML);
    assert.equal(commentedSpan(html)?.[2], 'had gone out', html);
    await app.page.waitForSelector('[data-testid="comments-pane"] [data-testid="comment"]');
    assert.equal(await app.page.$eval('[data-testid="comment-text"]', (e) => e.textContent), 'Say why it went out');
    assert.equal(await app.page.$eval('[data-testid="comment-quote"]', (e) => e.textContent), '“had gone out”');
  });

  it('leaves the comment out of the plain text and the EPUB book, and writes it into the Word document when asked', async () => {
    await openExportFromNavigator(app, 'Lamp Light');
    const exportTo = async (format, file) => {
      const target = path.join(out, file);
      await app.call('test.scriptAnswers', { answers: [target] });
      await app.page.click(exportButton(format));
      await waitFor(() => existsSync(target), file);
      await waitFor(() => app.page.$eval(exportButton(format), (b) => !b.disabled), `${format} to finish`);
      return target;
    };
    const txt = readFileSync(await exportTo('txt', 'lamp.txt'), 'utf8');
    assert.ok(txt.includes('At last, The lamp had gone out before dawn. Still dark.'), txt);
    assert.ok(!txt.includes('Say why'));
    const epub = await exportTo('epub', 'lamp.epub');
    const files = execFileSync('unzip', ['-Z1', epub], { encoding: 'utf8' }).split('\n').filter((f) => f.endsWith('.xhtml'));
    const book = files.map((f) => unzip(epub, f)).join('');
    assert.ok(book.includes('had gone out'), 'the words are in the book');
    assert.ok(!book.includes('Say why') && !book.includes('data-comment'), 'the comment is not');
    const plainDocx = await exportTo('docx', 'lamp-plain.docx');
    assert.throws(() => unzip(plainDocx, 'word/comments.xml'));

    await showExportTab(app, 'Settings');
    await app.page.click('#export-setting-includeComments');
    await waitFor(
      async () => (await app.page.$eval('#export-setting-includeComments', (b) => b.getAttribute('aria-checked'))) === 'true',
      'the switch to show on',
    );
    await showExportTab(app, 'Format');
    const docx = await exportTo('docx', 'lamp.docx');
    const comments = unzip(docx, 'word/comments.xml');
    assert.match(comments, /<w:comment w:id="0"[^>]*>.*Say why it went out/);
    const markdown = execFileSync('pandoc', ['--track-changes=all', '-f', 'docx', '-t', 'markdown', docx], { encoding: 'utf8' });
    assert.ok(markdown.includes('Say why it went out'), markdown);
    await app.page.keyboard.press('Escape');
  });

  it('takes a named snapshot, compares it with the current text and restores it, keeping the text it replaced', async () => {
    await openScene(app, sceneId);
    await app.page.click('button[title="Version history"]');
    await app.page.waitForSelector('[data-testid="version-history"]');
    await app.page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Take snapshot…').click());
    await app.page.type('input[aria-label="Snapshot name"]', 'Before the storm');
    await app.page.keyboard.press('Enter');
    await waitForRows(app, "SELECT name FROM scene_versions WHERE scene_id = :id AND name = 'Before the storm';", { id: sceneId }, (r) => r.length === 1);
    await app.page.keyboard.press('Escape');

    await typeAt(app, 'end', ' Rain came.');
    await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (r) => r[0]?.content?.includes('Rain came.'), 30_000);
    await app.page.click('button[title="Version history"]');
    await app.page.waitForFunction(() => [...document.querySelectorAll('[data-testid="version-name"]')].some((e) => e.textContent === 'Before the storm'));
    await app.page.evaluate(() =>
      [...document.querySelectorAll('[data-testid="version-row"]')].find((r) => r.textContent.includes('Before the storm')).click(),
    );
    await app.page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Compare with current').click());
    await app.page.waitForSelector('[data-testid="version-compare"]');
    const added = await app.page.$$eval('[data-testid="compare-current"] ins', (e) => e.map((x) => x.textContent));
    assert.deepEqual(added, [' Rain came.']);
    assert.deepEqual(await app.page.$$eval('[data-testid="compare-version"] del', (e) => e.length), 0);

    await app.call('test.scriptAnswers', { answers: [true] });
    await app.page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Restore this version').click());
    const rows = await waitForRows(app, 'SELECT content FROM scenes WHERE id = :id;', { id: sceneId }, (r) => r[0] && !r[0].content.includes('Rain came.'), 30_000);
    assert.equal(commentedSpan(rows[0].content)?.[2], 'had gone out');
    const kept = query(databaseFile(app), 'SELECT name, content FROM scene_versions WHERE scene_id = :id AND name LIKE :name;', {
      id: sceneId,
      name: 'Before restoring%',
    });
    assert.equal(kept.length, 1);
    assert.equal(kept[0].name, 'Before restoring “Before the storm”');
    assert.ok(kept[0].content.includes('Rain came.'));
  });
});
