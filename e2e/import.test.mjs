// The library's "Import…" in the real window: a Markdown manuscript picked in the open dialog
// becomes a story with its chapters and scenes, and a refused file says why and adds nothing.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { waitFor } from './export-support.mjs';
import { editorHtml, makeStory, openScene } from './editor-support.mjs';
import { recordedSince } from './library-support.mjs';

const MANUSCRIPT = `---
title: The Harbour
---

# Arrival

## At the Quay

The *boat* came in **late**, and nobody waited.

- a lamp
- two letters

* * *

Second scene.

# Winter

Snow fell on the harbour.
`;

describe('importing a manuscript from the library', () => {
  let dir;
  let app;
  before(async () => {
    dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-import-'));
    app = await launchVelnor();
  });
  after(async () => {
    await app?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('refuses a file that is not what it claims, adding nothing', async () => {
    const fake = path.join(dir, 'fake.docx');
    writeFileSync(fake, 'not a package');
    const seen = (await app.call('test.recorded')).length;
    await app.call('test.scriptAnswers', { answers: [fake] });
    await app.page.click('[data-testid="import-story"]');
    await waitFor(async () => (await recordedSince(app, seen)).some((r) => r.kind === 'alert'), 'the message box');
    assert.deepEqual(await recordedSince(app, seen), [
      { kind: 'open', text: 'Manuscripts (Word, OpenDocument, Markdown, plain text)' },
      { kind: 'alert', text: 'Import failed: This file is not a Word document.' },
    ]);
    assert.equal((await app.call('library.snapshot')).upsert.stories.length, 0);
  });

  it('adds the story with its chapters and scenes and says what it read', async () => {
    const file = path.join(dir, 'harbour.md');
    writeFileSync(file, MANUSCRIPT);
    const seen = (await app.call('test.recorded')).length;
    await app.call('test.scriptAnswers', { answers: [file] });
    await app.page.click('[data-testid="import-story"]');
    await waitFor(async () => (await recordedSince(app, seen)).some((r) => r.kind === 'alert'), 'the message box');
    const [, alert] = await recordedSince(app, seen);
    assert.deepEqual(alert, { kind: 'alert', text: 'Imported 1 story: 2 chapters, 3 scenes, 19 words.' });
    // The new story opens by itself.
    await app.page.waitForSelector('[data-testid="structure-navigator"]');
    const story = (await app.call('library.snapshot')).upsert.stories.find((s) => s.title === 'The Harbour');
    assert.equal((await app.call('library.snapshot')).set.activeStoryId, story.id);
    const navigator = await app.page.$eval('[data-testid="structure-navigator"]', (el) => el.textContent);
    for (const text of ['Arrival', 'At the Quay', 'Winter']) assert.ok(navigator.includes(text), navigator);
    const scene = (await app.call('library.snapshot')).upsert.scenes.find((s) => s.title === 'At the Quay');
    await openScene(app, scene.id);
    const html = await editorHtml(app);
    assert.match(html, /<em>boat<\/em>.*<strong>late<\/strong>/);
    assert.match(html, /<ul><li><p>a lamp<\/p><\/li>/);
  });

  it("never holds up the writer's saves, however long the file takes to read", async () => {
    const { sceneIds } = await makeStory(app, { title: 'Saved meanwhile' });
    const file = path.join(dir, 'slow.md');
    writeFileSync(file, '# Long\n\nIt took its time.\n');
    await app.call('test.scriptAnswers', { answers: [file] });
    assert.equal(await app.call('dialog.open', { filters: [] }), file);
    // The worker that reads imports is held, as a long or hostile file would hold it.
    await app.call('test.holdWorkerOf', { method: 'library.importManuscript' });
    let imported;
    try {
      imported = app.call('library.importManuscript', { path: file });
      const saved = await Promise.race([
        app.call('editor.saveScene', { sceneId: sceneIds[0], content: '<p>Still saved.</p>', wordCount: 2 }),
        new Promise((_, reject) => setTimeout(() => reject(new Error('the save waited behind the import')), 15_000)),
      ]);
      assert.equal(saved.chapterWordCount, 2);
      const titles = (await app.call('library.snapshot')).upsert.stories.map((s) => s.title);
      assert.ok(!titles.includes('Long'), 'the import is still held');
    } finally {
      await app.call('test.releaseWorkers');
    }
    assert.equal((await imported).message, 'Imported 1 story: 1 chapter, 1 scene, 4 words.');
  });
});
