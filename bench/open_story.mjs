// Opening a big story, in the real window: a generated library of about 1,000,000 words in one
// story (5,000 scenes). Timed from the click on the story's card to the frame after the
// navigator shows the story's chapters (target 150 ms), over OPENS opens, back to the library
// view between them. Beside it, what the page holds at the library view and in the story.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchVelnor } from '../e2e/harness.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { printProfile, profiled } from './lib/profile.mjs';

const build = path.resolve(process.env.BUILD ?? 'build');
const OPENS = Number(process.env.OPENS ?? 7);
const WORDS = Number(process.env.WORDS ?? 1_000_000);
// PROFILE=1 adds a CPU profile of the last open.

const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-bench-open-'));
try {
  execFileSync(path.join(build, 'bin', 'velnor-cli'), ['--data-dir', dataDir, 'generate', '--words', String(WORDS), '--stories', '1'], {
    stdio: 'ignore',
  });
  const app = await launchVelnor({ dataDir });
  try {
    const { page } = app;
    await page.waitForSelector('[data-testid="story-card"]', { timeout: 60_000 });
    const atLibrary = await app.call('library.snapshot');
    const chapters = atLibrary.upsert.figures[0].chapters;
    const scenes = atLibrary.upsert.figures[0].scenes;
    const times = [];
    let drawn = 0;
    let profile = null;
    for (let i = 0; i <= OPENS; i++) {
      // The click and the wait run in the page, so the time is the page's own, not the driver's.
      const open = () => page.evaluate(
        () =>
          new Promise((resolve) => {
            const t0 = performance.now();
            document.querySelector('[data-testid="story-card"]').click();
            // Checked once per frame; the frame after the first that holds the chapters is painted.
            const check = () => {
              if (document.querySelector('[data-testid="chapter-row"]')) requestAnimationFrame(() => resolve(performance.now() - t0));
              else requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          }),
      );
      let took;
      if (process.env.PROFILE && i === OPENS) ({ result: took, ...profile } = await profiled(app, open));
      else took = await open();
      if (i > 0) times.push(took); // the first open loads the story view's code
      drawn = await page.$$eval('[data-testid="scene-row"]', (rows) => rows.length);
      await page.click('[data-testid="back-to-library"]');
      await page.waitForSelector('[data-testid="story-card"]');
    }
    console.log(
      `open story: ${scenes.toLocaleString('en-US')} scenes in ${chapters} chapters, click to the navigator painted: ` +
        `median ${ms(percentile(times, 50))}, max ${ms(Math.max(...times))} over ${OPENS} opens (target 150 ms); ${drawn} scene rows drawn`,
    );
    if (profile) printProfile('last open', profile, 25);
    // The core's two answers behind an open, each timed alone from the page (at the library view).
    const storyId = atLibrary.upsert.stories[0].id;
    const core = await page.evaluate(async (id) => {
      const call = window.__velnor.call;
      let t = performance.now();
      await call('library.setActiveStory', { id });
      const active = performance.now() - t;
      t = performance.now();
      await call('library.loadStructure', { storyId: id });
      const structure = performance.now() - t;
      await call('library.setActiveStory', { id: null });
      return { active, structure };
    }, storyId);
    console.log(`open story: the core's answers: setActiveStory ${ms(core.active)}, loadStructure ${ms(core.structure)}`);
    console.log(
      `open story: the page holds at the library view ${atLibrary.upsert.scenes.length} scenes ` +
        `(${(JSON.stringify(atLibrary).length / 1e3).toFixed(1)} kB of JSON)`,
    );
  } finally {
    await app.close();
  }
} finally {
  rmSync(dataDir, { recursive: true, force: true });
}
