// Reading the engine's spelling marks in the real window: a right-click on a word asks the
// engine for its context menu, and a test run keeps what the engine said (test.lastContextMenu).

/** The centre of the first occurrence of `word` in the open scene's text, in CSS pixels. */
export async function wordCentre(app, word) {
  return app.page.evaluate((w) => {
    const root = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.search(new RegExp(`(^|[^\\p{L}])${w}(?![\\p{L}])`, 'u'));
      if (at < 0) continue;
      const start = node.data.indexOf(w, at);
      const range = document.createRange();
      range.setStart(node, start);
      range.setEnd(node, start + w.length);
      const r = range.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    }
    throw new Error(`"${w}" is not in the scene`);
  }, word);
}

/** Right-clicks `word` and returns the misspelt word the engine reported there ('' for none). */
export async function markedWordAt(app, word) {
  const before = (await app.call('test.lastContextMenu')).serial;
  const { x, y } = await wordCentre(app, word);
  await app.page.mouse.click(x, y, { button: 'right' });
  const deadline = Date.now() + 10_000;
  for (;;) {
    const seen = await app.call('test.lastContextMenu');
    if (seen.serial > before) {
      // Over a misspelt word the page's menu opens (the event may still be on its way): close it.
      if (seen.word && seen.editable) {
        await app.page.waitForSelector('[data-testid="spelling-menu"]', { timeout: 5_000 });
        await app.page.keyboard.press('Escape');
        await app.page.waitForFunction(() => !document.querySelector('[data-testid="spelling-menu"]'), { timeout: 5_000 });
      }
      return seen.word;
    }
    if (Date.now() > deadline) throw new Error(`no context menu over "${word}"`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Waits until the engine marks `word` as misspelt (`misspelt` true) or stops marking it. */
export async function waitForMark(app, word, misspelt, timeout = 20_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const marked = (await markedWordAt(app, word)) === word;
    if (marked === misspelt) return;
    if (Date.now() > deadline) throw new Error(`"${word}" is ${marked ? 'still' : 'not'} marked as misspelt`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
