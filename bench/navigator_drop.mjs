// A drop in the structure navigator inside a 300-scene chapter, in the real window: the longest
// frame from letting go until the new order is drawn (target 33 ms), over several drops, moving
// the first scene onto the fifth and back. PROFILE=1 adds a CPU profile of the last drop.
import { launchVelnor } from '../e2e/harness.mjs';
import { openStory } from '../e2e/library-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { printProfile, profiled } from './lib/profile.mjs';

const DROPS = Number(process.env.DROPS ?? 6);
const SCENES = 300;

const app = await launchVelnor();
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  await app.page.evaluate(async (count) => {
    const call = window.__velnor.call;
    const story = await call('library.createStory', { title: 'Long Chapter', genre: null, synopsis: null });
    const chapter = await call('library.createChapter', { storyId: story.id, partId: null, title: 'Everything' });
    for (let i = 0; i < count; i++) await call('library.createScene', { chapterId: chapter.id, storyId: story.id, title: `Scene ${i + 1}` });
    await call('library.createChapter', { storyId: story.id, partId: null, title: 'After' });
    await call('library.loadStories');
  }, SCENES);
  await openStory(app, 'Long Chapter');
  // The navigator draws only the rows near its visible part; the drops need the first few.
  await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="scene-row"]').length >= 6);

  const titles = () => app.page.$$eval('[data-testid="scene-title"]', (els) => els.slice(0, 6).map((e) => e.textContent).join('|'));
  const longest = [];
  for (let d = 0; d < DROPS; d++) {
    const before = await titles();
    const rows = await app.page.$$('[data-testid="scene-row"]');
    const grip = await rows[0].$('[data-testid="scene-grip"]');
    await rows[0].hover();
    const from = await grip.boundingBox();
    const to = await rows[4].boundingBox();
    await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await app.page.mouse.down();
    await app.page.mouse.move(from.x + from.width / 2, from.y + 12, { steps: 2 });
    await app.page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 6 });
    await app.page.waitForSelector('[data-testid="scene-row"][data-drop-over]');
    // Frame intervals from the release until the new order is drawn, and a few frames after.
    await app.page.evaluate(() => {
      window.__drop = { frames: [], last: performance.now(), after: -1 };
      const tick = (now) => {
        const d = window.__drop;
        d.frames.push(now - d.last);
        d.last = now;
        if (d.after < 0 || d.after-- > 0) requestAnimationFrame(tick);
        else d.done = true;
      };
      requestAnimationFrame(tick);
    });
    const drop = async () => {
      await app.page.mouse.up();
      await app.page.waitForFunction((b) => [...document.querySelectorAll('[data-testid="scene-title"]')].slice(0, 6).map((e) => e.textContent).join('|') !== b, {}, before);
    };
    if (process.env.PROFILE && d === DROPS - 1) printProfile('drop', await profiled(app, drop), 25);
    else await drop();
    await app.page.evaluate(() => (window.__drop.after = 10));
    await app.page.waitForFunction(() => window.__drop.done);
    const frames = await app.page.evaluate(() => window.__drop.frames.slice(1));
    longest.push(Math.max(...frames));
  }
  console.log(
    `navigator drop in a ${SCENES}-scene chapter: longest frame per drop ${longest.map((v) => v.toFixed(0)).join(', ')} ms; median ${ms(percentile(longest, 50))}, worst ${ms(Math.max(...longest))} (target 33 ms)`,
  );
} finally {
  await app.close();
}
