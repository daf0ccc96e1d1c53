// The keyboard alone, in the real window: a story made, a chapter and a scene added, text typed
// and the story exported as plain text, without a single mouse event. On the way: the rail's tabs
// answer the arrow keys, and the export dialog keeps Tab inside and gives the focus back.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { reduceMotion, tabTo } from './a11y-support.mjs';
import { waitFor } from './export-support.mjs';
import { waitForSaved } from './editor-support.mjs';
import { launchVelnor } from './harness.mjs';

const focused = (app, selector) => app.page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector);

describe('the keyboard alone', () => {
  let app;
  let out;
  before(async () => {
    out = mkdtempSync(path.join(os.tmpdir(), 'velnor-keyboard-'));
    app = await launchVelnor();
    // Every pointer event the page sees is counted: the test must end with none.
    await app.page.evaluate(() => {
      window.__pointerEvents = 0;
      for (const type of ['mousedown', 'click', 'pointerdown'])
        document.addEventListener(type, (event) => event.isTrusted && event.detail > 0 && window.__pointerEvents++, true);
    });
  });
  after(async () => {
    await app?.close();
    rmSync(out, { recursive: true, force: true });
  });

  it('makes a story, a chapter and a scene, types and exports plain text', async () => {
    const { page } = app;
    await tabTo(app, '[data-testid="new-story"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.matches('[data-testid="story-dialog"] input[name="title"]'));
    await page.keyboard.type('Harbour Lights');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid="story-dialog"]', { hidden: true });

    await tabTo(app, '[data-testid="story-open"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid="structure-navigator"]');

    // The rail: one stop in the Tab order, the arrow keys walk the tabs.
    await tabTo(app, '[role="tab"][aria-selected="true"]');
    assert.ok(await focused(app, '[data-testid="tab-structure"]'));
    await page.keyboard.press('ArrowDown');
    await page.waitForSelector('[data-testid="panel-corkboard"]');
    assert.ok(await focused(app, '[data-testid="tab-corkboard"][aria-selected="true"]'));
    await page.keyboard.press('ArrowUp');
    await page.waitForSelector('[data-testid="structure-navigator"]');
    assert.ok(await focused(app, '[data-testid="tab-structure"][aria-selected="true"]'));

    await tabTo(app, 'button[title="New chapter"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid="chapter-title"]');
    // The chapter's buttons show while the focus is in its row.
    await tabTo(app, 'button[title="Add scene"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid="scene-row"]');
    await page.waitForSelector('[data-testid="scene-editor"] .ProseMirror');

    await tabTo(app, '[data-testid="scene-editor"] .ProseMirror');
    await page.keyboard.type('The lamp had gone out.');
    await waitForSaved(app);

    await tabTo(app, 'button[title="Export story"]', { back: true });
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid="export-dialog"]');
    // Tab goes round the dialog's own controls and never leaves it.
    for (let i = 0; i < 25; i++) {
      await page.keyboard.press('Tab');
      assert.ok(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), `Tab ${i + 1} left the dialog`);
    }

    const target = path.join(out, 'harbour-lights.txt');
    await app.call('test.scriptAnswers', { answers: [target] });
    await tabTo(app, '[data-testid="export-row-txt"] button');
    await page.keyboard.press('Enter');
    await waitFor(() => existsSync(target), 'the text file');
    assert.match(readFileSync(target, 'utf8'), /^Harbour Lights\n[\s\S]*The lamp had gone out\./);

    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid="export-dialog"]', { hidden: true });
    assert.ok(await focused(app, 'button[title="Export story"]'), 'the focus is back on the button that opened the dialog');
    assert.equal(await page.evaluate(() => window.__pointerEvents), 0);
  });

  it('turns transitions and smooth scrolling off under the reduced-motion preference', async () => {
    const motion = () =>
      app.page.evaluate(() => {
        const tab = getComputedStyle(document.querySelector('[data-testid="tab-structure"]'));
        return { transition: tab.transitionDuration, scroll: getComputedStyle(document.documentElement).scrollBehavior };
      });
    await reduceMotion(app, true);
    assert.deepEqual(await motion(), { transition: '0s', scroll: 'auto' });
    assert.equal(await app.page.evaluate(() => matchMedia('(prefers-reduced-motion: reduce)').matches), true);
    await reduceMotion(app, false);
    assert.notEqual((await motion()).transition, '0s');
  });
});
