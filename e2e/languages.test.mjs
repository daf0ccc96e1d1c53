// Writing in other scripts in the real window: a Hebrew paragraph reads right to left, keeps a
// direction set from the toolbar through a save, a restart and the exports; text composed
// through an input method (pinyin, kana) goes in once, in paragraphs, headings, lists and marks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchVelnor, velnorBinary } from './harness.mjs';
import { editorHtml, focusEnd, makeStory, openScene, openStory, storedScene, waitForSaved } from './editor-support.mjs';

const HEBREW = 'שלום עולם';

// Where a paragraph's text stands in its line: the gaps between the text and the block's edges.
async function placeOf(app, index) {
  return app.page.evaluate((i) => {
    const p = document.querySelectorAll('[data-testid="scene-editor"] .ProseMirror > p')[i];
    const range = document.createRange();
    range.selectNodeContents(p);
    const text = range.getBoundingClientRect();
    const block = p.getBoundingClientRect();
    return { left: Math.round(text.left - block.left), right: Math.round(block.right - text.right) };
  }, index);
}

async function placeCaretIn(app, index) {
  await app.page.evaluate((i) => {
    const el = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
    el.focus();
    const p = el.querySelectorAll(':scope > p')[i];
    const range = document.createRange();
    range.selectNodeContents(p);
    range.collapse(false);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
  }, index);
}

const rtlButton = 'button[title="Right to left (Ctrl+Shift+D)"]';

describe('a right-to-left paragraph', () => {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-rtl-'));
  let app;
  let ids;
  after(async () => {
    await app?.close();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('is typed, set from the toolbar, saved, reopened and exported with its direction', async () => {
    app = await launchVelnor({ dataDir });
    ids = await makeStory(app, { title: 'Letters', scenes: [{ title: 'Home' }] });
    await openStory(app, 'Letters');
    await openScene(app, ids.sceneIds[0]);
    await focusEnd(app);
    await app.page.keyboard.type(HEBREW);
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.type('Set by hand');
    // Typed Hebrew follows its letters to the right with nothing set; English stays at the left.
    const hebrew = await placeOf(app, 0);
    assert.ok(hebrew.left > 100 && hebrew.right < 5, JSON.stringify(hebrew));
    assert.equal(await app.page.$eval(rtlButton, (b) => b.getAttribute('aria-pressed')), null);
    await app.page.click(rtlButton);
    assert.equal(await app.page.$eval(rtlButton, (b) => b.getAttribute('aria-pressed')), 'true');
    const english = await placeOf(app, 1);
    assert.ok(english.left > 100 && english.right < 5, JSON.stringify(english));
    await waitForSaved(app);
    const saved = `<p>${HEBREW}</p><p dir="rtl">Set by hand</p>`;
    assert.deepEqual(storedScene(app, ids.sceneIds[0]), { content: saved, word_count: 5 });
    await app.close();
    app = null;

    app = await launchVelnor({ dataDir });
    await openStory(app, 'Letters');
    await openScene(app, ids.sceneIds[0]);
    assert.equal(await editorHtml(app), saved);
    await placeCaretIn(app, 0);
    await app.page.waitForFunction((s) => document.querySelector(s)?.getAttribute('aria-pressed') === 'true', {}, rtlButton);
    assert.ok((await placeOf(app, 1)).right < 5);
    await app.close();
    app = null;

    const cli = path.join(path.dirname(velnorBinary), 'velnor-cli');
    const env = { ...process.env, VELNOR_DATA_DIR: dataDir };
    const out = (name) => path.join(dataDir, name);
    for (const [format, file] of [['docx', 'letters.docx'], ['epub', 'letters.epub'], ['pdf', 'letters.pdf']])
      execFileSync(cli, ['export', ids.storyId, format, out(file)], { env });
    const unzip = (file, entry) => execFileSync('unzip', ['-p', out(file), entry], { encoding: 'utf8' });
    const body = unzip('letters.docx', 'word/document.xml');
    assert.equal(body.split('<w:bidi/>').length - 1, 2, body);
    const html = execFileSync('pandoc', ['-f', 'docx', '-t', 'html', out('letters.docx')], { encoding: 'utf8' });
    assert.match(html, new RegExp(`dir="rtl"[^>]*>${HEBREW}`));
    const chapter = unzip('letters.epub', 'OEBPS/chapter1.xhtml');
    assert.match(chapter, new RegExp(`<p dir="rtl">${HEBREW}</p>`));
    assert.match(chapter, /<p dir="rtl">Set by hand<\/p>/);
    const layout = execFileSync('pdftotext', ['-layout', out('letters.pdf'), '-'], { encoding: 'utf8' });
    // Both stand at the right, well in from the scene's title at the left margin.
    const indent = (text) => layout.split('\n').find((l) => l.includes(text))?.indexOf(text) ?? -1;
    assert.ok(indent(HEBREW) > indent('Home') + 15 && indent('Set by hand') > indent('Home') + 15, layout);
  });
});

describe('typing through an input method', () => {
  let app;
  let ids;
  let cdp;
  before(async () => {
    app = await launchVelnor();
    ids = await makeStory(app, { title: 'Composed', scenes: [{ title: 'Pinyin' }] });
    await openStory(app, 'Composed');
    await openScene(app, ids.sceneIds[0]);
    cdp = await app.page.target().createCDPSession();
    // Counts the compositions the editor is told of, so the test knows the input method was used.
    await app.page.evaluate(() => {
      window.__compositions = 0;
      document.addEventListener('compositionend', () => window.__compositions++, true);
    });
  });
  after(async () => app?.close());

  // Spells `keys` one composition step at a time, as the input method shows them, then commits.
  async function compose(keys, committed) {
    for (let n = 1; n <= keys.length; n++) {
      const text = keys.slice(0, n);
      await cdp.send('Input.imeSetComposition', { text, selectionStart: n, selectionEnd: n });
    }
    await cdp.send('Input.insertText', { text: committed });
  }

  it('inserts each composed character once, in a paragraph, a heading, a list and a mark', async () => {
    const { page } = app;
    await focusEnd(app);
    await compose('nihao', '你好');
    await page.keyboard.type(' ok ');
    await compose('sekai', '世界');
    await page.keyboard.press('Enter');
    await page.keyboard.type('## ');
    // The writer composes in the heading once it is one, as it shows.
    await page.waitForSelector('[data-testid="scene-editor"] .ProseMirror > h2');
    await compose('midashi', '見出し');
    await page.keyboard.press('Enter');
    await page.keyboard.type('- ');
    await page.waitForSelector('[data-testid="scene-editor"] .ProseMirror > ul li');
    await compose('ichi', '一');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.down('Control');
    await page.keyboard.press('b');
    await page.keyboard.up('Control');
    await compose('futoji', '太字');
    await waitForSaved(app);
    const expected = '<p>你好 ok 世界</p><h2>見出し</h2><ul><li><p>一</p></li></ul><p><strong>太字</strong></p>';
    assert.equal(await editorHtml(app), expected);
    assert.equal(await page.evaluate(() => window.__compositions), 5);
    assert.deepEqual(storedScene(app, ids.sceneIds[0]), { content: expected, word_count: 11 });
  });
});
