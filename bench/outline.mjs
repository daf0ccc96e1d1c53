// The outline of a large story in the real window: 1,000 scenes in 100 chapters. Measures the
// time from the click on the tab to the first frame painted with the rows in view (target
// 200 ms), and a sort by words, which orders every chapter's scenes again. PROFILE=1 adds a CPU
// profile of one opening (JavaScript self time, which a busy machine stretches less).
import { launchVelnor } from '../e2e/harness.mjs';
import { frames as painted, openStory } from '../e2e/library-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { printProfile, profiled } from './lib/profile.mjs';

const OPENS = Number(process.env.OPENS ?? 5);

const app = await launchVelnor();
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  await app.page.evaluate(async () => {
    const call = window.__velnor.call;
    const story = await call('library.createStory', { title: 'Big Outline', genre: null, synopsis: null });
    const statuses = ['to_do', 'first_draft', 'revised', 'final'];
    let n = 0;
    for (let c = 0; c < 100; c++) {
      const chapter = await call('library.createChapter', { storyId: story.id, partId: null, title: `Chapter ${c + 1}` });
      for (let s = 0; s < 10; s++, n++) {
        const scene = await call('library.createScene', { chapterId: chapter.id, storyId: story.id, title: `Scene ${n + 1}` });
        await call('library.updateScene', {
          id: scene.id,
          fields: { status: statuses[n % 4], timeline_date: `Day ${(n * 7) % 365}`, notes: `What happens in scene ${n + 1}\nmore`, word_count: 500 + ((n * 37) % 3000) },
        });
      }
    }
  });
  await openStory(app, 'Big Outline');

  // Resolves with the time from `start` to the first frame painted with rows in the table.
  const timed = (action) =>
    app.page.evaluate(
      (what) =>
        new Promise((resolve) => {
          const t0 = performance.now();
          if (what === 'open') document.querySelector('[data-testid="tab-outline"]').click();
          else document.querySelector('[data-testid="sort-words"]').click();
          const check = () => {
            const rows = document.querySelectorAll('[data-testid="outline-row"]');
            if (rows.length > 10) setTimeout(() => resolve(performance.now() - t0), 0);
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      action,
    );

  const opens = [];
  const sorts = [];
  for (let i = 0; i < OPENS; i++) {
    await app.page.click('[data-testid="tab-structure"]');
    await app.page.waitForSelector('[data-testid="structure-navigator"]', { visible: true });
    await painted(app);
    opens.push(await timed('open'));
    await painted(app);
    sorts.push(await timed('sort'));
  }
  console.log(`outline: open to painted, median ${ms(percentile(opens, 50))}, worst ${ms(Math.max(...opens))} (target 200 ms)`);
  if (process.env.PROFILE) {
    await app.page.click('[data-testid="tab-structure"]');
    await painted(app);
    const p = await profiled(app, () => timed('open'));
    printProfile(`outline open (${ms(p.result)})`, p);
  }
  console.log(`outline: sort by words, median ${ms(percentile(sorts, 50))}`);
} finally {
  await app.close();
}
