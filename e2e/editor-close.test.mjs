// Closing the window with text not yet saved: the window waits for the page to save it and to
// close the writing session, so the text is there when the program starts again.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import {
  editorHtml,
  focusEnd,
  makeStory,
  openScene,
  openStory,
  setPreferences,
  storedScene,
  waitForRows,
} from './editor-support.mjs';

describe('closing the window', () => {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-close-'));
  after(() => rmSync(dataDir, { recursive: true, force: true }));

  it('saves unsaved text and ends the session before the window goes', async () => {
    let sceneId;
    const first = await launchVelnor({ dataDir });
    try {
      // A long delay: the text is certainly unsaved when the window is asked to close.
      await setPreferences(first, { auto_save_interval: 2000 });
      ({ sceneIds: [sceneId] } = await makeStory(first, { title: 'Last Light', scenes: [{ title: 'Dusk' }] }));
      await openStory(first, 'Last Light');
      await openScene(first, sceneId);
      await focusEnd(first);
      await first.page.keyboard.type('Words before closing.');
      // The restart service closes the window through the same handshake as the close button.
      await first.page.evaluate(() => {
        void window.__velnor.call('process.restart').catch(() => undefined);
      });
      await waitForRows(
        first,
        'SELECT words_written, ended_at FROM writing_sessions WHERE scene_id = :id;',
        { id: sceneId },
        (rows) => rows.length === 1 && rows[0].ended_at !== null,
      );
      assert.deepEqual(storedScene(first, sceneId), { content: '<p>Words before closing.</p>', word_count: 3 });
    } finally {
      await first.close();
    }

    const second = await launchVelnor({ dataDir });
    try {
      await openStory(second, 'Last Light');
      await openScene(second, sceneId);
      assert.equal(await editorHtml(second), '<p>Words before closing.</p>');
      assert.equal(await second.page.$eval('[data-testid="editor-word-count"]', (e) => e.textContent), '3 words');
    } finally {
      await second.close();
    }
  });
});
