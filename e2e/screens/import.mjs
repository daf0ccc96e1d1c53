// The library's "Import…" entry beside "New", and a story just imported from a Markdown file.
import { mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor } from '../export-support.mjs';
import { openScene } from '../editor-support.mjs';
import { frames, makeStory } from '../library-support.mjs';

const MANUSCRIPT = `---
title: The Salt Road
---

# The Crossing

## Low Tide

The causeway showed itself twice a day, and *only* for as long as the sea allowed. Mara had
walked it since she was nine; she knew the **third marker** leaned, and that the fog came in
from the north without a sound.

> Never cross after the bell, her father had said. The sea keeps what it is given.

She carried three things:

- a lantern with a cracked glass
- the letter, sealed twice
- her mother's compass, which pointed a little east of true

* * *

At the far side the inn was dark.

## The Inn

Nobody answered the door.

# The Island

Morning came grey and slow.
`;

async function importFile(app) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-import-screen-'));
  const file = path.join(dir, 'salt-road.md');
  writeFileSync(file, MANUSCRIPT);
  await app.call('test.scriptAnswers', { answers: [file] });
  await app.page.click('[data-testid="import-story"]');
  await waitFor(async () => (await app.call('test.recorded')).some((r) => r.kind === 'alert'), 'the summary');
}

export const screens = [
  {
    name: 'library-import-entry',
    async setup(app) {
      await makeStory(app, { title: 'Night Train', genre: 'Mystery', chapters: [{ title: 'Platform 9', scenes: [{ title: 'Departure', words: 3210 }] }] });
      await app.call('library.loadStories');
      await app.page.waitForSelector('[data-testid="import-story"]');
      await app.page.hover('[data-testid="import-story"]');
      await frames(app);
    },
  },
  {
    name: 'story-just-imported',
    async setup(app) {
      await importFile(app);
      await app.page.waitForSelector('[data-testid="structure-navigator"]');
      const scene = (await app.call('library.snapshot')).upsert.scenes.find((s) => s.title === 'Low Tide');
      await openScene(app, scene.id);
      await frames(app);
    },
  },
];
